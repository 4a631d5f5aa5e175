#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QUrl>
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "app/Application.h"

namespace {

// Takes the place of the system's viewer.
class Opened : public QObject {
    Q_OBJECT
public:
    Opened()
    {
        QDesktopServices::setUrlHandler("file", this, "open");
        SetReportViewerCheck([] { return true; });
    }
    ~Opened() override
    {
        QDesktopServices::unsetUrlHandler("file");
        SetReportViewerCheck({});
    }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Statistics over Documents through the real file dialogs: several documents typed
// into the first, the code list into the second, then the time message.
TEST_F(WindowTest, StudyStatisticsThroughTheRealFileDialogs)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
    WriteBytes(dir.path("one.txt"), "<a>x</a> <a>y</a>");
    WriteBytes(dir.path("two.txt"), "<a>\xE5\xAD\xA6</a>");
    WriteBytes(dir.path("codes.ini"), "[A]\nbegin=<a>\nend=</a>\n");
    Opened viewer;
    QAction *study = Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>(QStringLiteral("actStudyStatistics"));
    ASSERT_TRUE(study);
    QStringList messages;
    const QList<DialogSeen> seen = throughDialogs([&] { study->trigger(); },
                                                  {{QStringLiteral("\"one.txt\" \"two.txt\"")}, {QStringLiteral("codes.ini")}},
                                                  &messages);

    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, "Statistics over documents: the documents");
    EXPECT_EQ(seen[1].title, "Code list");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    ASSERT_EQ(viewer.urls.size(), 1);
    const QString csv = QString::fromUtf8(ReadBytes(dir.path("study.csv")));
    EXPECT_TRUE(csv.contains("No.,Code,one.txt,two.txt,Total\r\n1,A,2,1,3\r\n")) << csv.toStdString();
    EXPECT_TRUE(form->isEnabled());
}

#include "study_test.moc"
