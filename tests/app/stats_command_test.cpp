// The Statistics command on the real window.
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "FormFixture.h"
#include "stats/Statistics.h"

namespace {
// Stands in for the system's viewer.
class Viewer : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};
} // namespace

TEST_F(FormTest, StatisticsWritesTheReportThenOpensIt)
{
    Viewer viewer;
    QDesktopServices::setUrlHandler("file", &viewer, "open");
    open(writeFile("a.txt", "<p>one</p> <p>One</p> <p>two</p>"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\ncolor=00FF00\n[-]\n[Empty]\nbegin=<e>\nend=</e>\n");
    form->btnStatClick();
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    ASSERT_EQ(Stats.size(), 2);
    EXPECT_EQ(Stats[0].SegmentCount, 3);
    EXPECT_EQ(Stats[0].DistinctCount, 2);
    EXPECT_EQ(Stats[1].SegmentCount, 0);
    ASSERT_EQ(viewer.opened.size(), 1);
    EXPECT_EQ(viewer.opened[0], QUrl::fromLocalFile(dir.path("result.htm")));
    EXPECT_TRUE(ReadBytes(dir.path("result.htm")).startsWith("\xFF\xFE"));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FormTest, StatisticsFailsWithoutTemplateOrCodes)
{
    open(writeFile("a.txt", "x"));
    loadCodes("[-]\n");
    form->btnStatClick();
    EXPECT_EQ(messages, QStringList{"Failed!"});
    loadCodes("[A]\nbegin=<a>\nend=</a>\n");
    QFile::remove(dir.path("result.tpl"));
    form->btnStatClick();
    EXPECT_EQ(messages, (QStringList{"Failed!", "Failed!"}));
    EXPECT_FALSE(QFileInfo::exists(dir.path("result.htm")));
    EXPECT_TRUE(form->isEnabled());
}

TEST_F(FormTest, StatisticsWithFaultyTagsEndsInTheErrorReport)
{
    open(writeFile("a.txt", "x"));
    loadCodes("[Bad]\nbegin=<a>\nend=(\n");
    messages.clear();
    form->btnStatClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages[0], "Failed!");
    EXPECT_TRUE(form->isEnabled());
}

#include "stats_command_test.moc"
