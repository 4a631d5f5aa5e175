#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Unit1.h"
#include "codelist/TagInfo.h"
#include "platform/TextFile.h"

namespace {

// Takes the place of the system's viewer.
class Opened : public QObject {
    Q_OBJECT
public:
    Opened() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~Opened() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Statistics over Documents through the real file dialogs: several documents typed
// into the first, the code list into the second, then the time message.
TEST(Window, StudyStatisticsThroughTheRealFileDialogs)
{
    ScratchDir dir;
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
    WriteBytes(dir.path("one.txt"), "<a>x</a> <a>y</a>");
    WriteBytes(dir.path("two.txt"), "<a>\xE5\xAD\xA6</a>");
    WriteBytes(dir.path("codes.ini"), "[A]\nbegin=<a>\nend=</a>\n");
    Opened viewer;
    TForm1 form;
    form.resize(900, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    QList<QFileDialog *> typedInto, accepted;
    QStringList titles;
    QString message;
    int polls = 0;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (++polls > 600 && modal) { // something went wrong: never hang the suite
            modal->close();
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        auto *d = qobject_cast<QFileDialog *>(modal);
        if (!d || !d->isVisible() || accepted.contains(d))
            return;
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!edit || !edit->isVisible() || !open)
            return;
        if (!typedInto.contains(d)) {
            // The documents first, then the code list, pasted into the name field
            // (typed keys would meet the completion list, which is not under test).
            edit->setText(typedInto.isEmpty() ? QStringLiteral("\"one.txt\" \"two.txt\"")
                                              : QStringLiteral("codes.ini"));
            typedInto << d;
            titles << d->windowTitle();
            return;
        }
        // The user clicks Open once the dialog has found the files.
        if (!open->isEnabled())
            return;
        accepted << d;
        QTest::mouseClick(open, Qt::LeftButton);
    });
    driver.start(50);
    QAction *study = form.mnuStudy->findChild<QAction *>(QStringLiteral("actStudyStatistics"));
    ASSERT_TRUE(study);
    study->trigger();
    driver.stop();

    EXPECT_EQ(titles, (QStringList{"Statistics over documents: the documents", "Code list"}));
    EXPECT_TRUE(message.endsWith(" second(s) used.")) << message.toStdString();
    ASSERT_EQ(viewer.urls.size(), 1);
    const QString csv = QString::fromUtf8(ReadBytes(dir.path("study.csv")));
    EXPECT_TRUE(csv.contains("No.,Code,one.txt,two.txt,Total\r\n1,A,2,1,3\r\n")) << csv.toStdString();
    EXPECT_TRUE(form.isEnabled());
    Tags.clear();
}

#include "study_test.moc"
