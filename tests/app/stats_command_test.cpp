// The Statistics command on the real window.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FormFixture.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"
#include "stats/Statistics.h"

TEST_F(FormTest, StatisticsWritesTheReportThenOpensIt)
{
    Viewer viewer;
    open(writeFile("a.txt", "<p>one</p> <p>One</p> <p>two</p>"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\ncolor=00FF00\n[-]\n[Empty]\nbegin=<e>\nend=</e>\n");
    form->btnStatClick();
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

// Statistics and Auto Code keep the whole window disabled while they run, however
// short the run: the time message and the replaced text find it so.
TEST_F(FormTest, StatisticsAndAutoCodeDisableTheWindowWhileTheyRun)
{
    Viewer viewer;
    open(writeFile("a.txt", "one two"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\ncolor=00FF00\nregExpr=one\n");
    QList<bool> enabled;
    script.message = [&](const QString &text, bool) {
        messages << text;
        enabled << form->isEnabled();
    };
    const auto changed =
        QObject::connect(&form->Editor(), &TRichEdit::Changed, [&] { enabled << form->isEnabled(); });
    form->btnStatClick();
    form->btnAutoTagClick();
    QObject::disconnect(changed);
    ASSERT_GE(enabled.size(), 2);
    EXPECT_FALSE(enabled.contains(true));
    EXPECT_TRUE(form->Editor().Text().startsWith("<p>one</p>"));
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

TEST_F(FormTest, StatisticsAlsoWritesTheTableForSpreadsheets)
{
    Viewer viewer;
    open(writeFile("a.txt", "<p>\xE7\x94\xB2, \"\xE4\xB9\x99\"</p> <p>two\r\nlines</p> <p>\xE7\x94\xB2, \"\xE4\xB9\x99\"</p>"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\n[Empty]\nbegin=<e>\nend=</e>\n");
    form->btnStatClick();
    EXPECT_EQ(ReadBytes(dir.path("result.csv")), "\xEF\xBB\xBF"
                                                 "No.,Code,Tags,Segment,Count,Segments,Distinct\r\n"
                                                 "1,Praise,<p>...</p>,\"\xE7\x94\xB2, \"\"\xE4\xB9\x99\"\"\",2,3,2\r\n"
                                                 "1,Praise,<p>...</p>,\"two\r\nlines\",1,3,2\r\n"
                                                 "2,Empty,<e>...</e>,,0,0,0\r\n");
    EXPECT_EQ(viewer.opened.size(), 1);
}

// The report makes the command: a table that cannot be written (a folder in its
// place) is told on its own, after the time message and the opened report.
TEST_F(FormTest, StatisticsTableThatCannotBeWrittenIsToldAfterTheReport)
{
    Viewer viewer(&messages);
    open(writeFile("a.txt", "<p>one</p>"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\n");
    QDir().mkpath(dir.path("result.csv"));
    form->btnStatClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    EXPECT_EQ(messages[1].toStdString(), "Cannot write file \"" + dir.path("result.csv").toStdString() + "\". Is a directory.");
    EXPECT_EQ(viewer.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path("result.htm"))});
    EXPECT_EQ(viewer.messagesWhenOpened, QList<qsizetype>{1});
    EXPECT_TRUE(ReadBytes(dir.path("result.htm")).startsWith("\xFF\xFE"));
    EXPECT_TRUE(form->isEnabled());
}

// Without a program to show the report (none on the search path), the report is
// still written and the user is told where it is, after the time message.
TEST_F(FormTest, ReportThatNoProgramCanShowIsNamed)
{
    const QByteArray path = qgetenv("PATH");
    QDir().mkpath(dir.path("nothing"));
    qputenv("PATH", dir.path("nothing").toLocal8Bit());
    for (const char *v : {"BROWSER", "DEFAULT_BROWSER"})
        qunsetenv(v);
    open(writeFile("a.txt", "<p>one</p>"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\n");
    form->btnStatClick();
    qputenv("PATH", path);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    EXPECT_EQ(messages[1].toStdString(), "The report \"" + dir.path("result.htm").toStdString() +
                                             "\" was written, but no program could be started to show it. "
                                             "Open it in a web browser.");
    EXPECT_TRUE(ReadBytes(dir.path("result.htm")).startsWith("\xFF\xFE"));
}

// A segment's memo goes with its text into the report and a last column of the
// table; a document without memos keeps the table as it was.
TEST_F(FormTest, StatisticsCarriesEachSegmentsMemo)
{
    Viewer viewer;
    open(writeFile("a.txt", "<p>one</p> <p>two</p> <p>One</p>"));
    loadCodes("[Praise]\nbegin=<p>\nend=</p>\ncolor=00FF00\n");
    form->btnStatClick();
    EXPECT_TRUE(ReadBytes(dir.path("result.csv")).split('\n').value(0).endsWith("Distinct\r"));
    AddMemo(form->Editor(), 14, 3, "said <twice> = sure");
    form->btnStatClick();
    const QList<QByteArray> rows = ReadBytes(dir.path("result.csv")).split('\n');
    EXPECT_TRUE(rows.value(0).endsWith(",Memos\r"));
    EXPECT_TRUE(rows.value(2).startsWith("1,Praise,<p>...</p>,two,1,3,2,")) << rows.value(2).toStdString();
    EXPECT_TRUE(rows.value(2).endsWith(",said <twice> = sure\r")) << rows.value(2).toStdString();
    const QString report = QString::fromUtf16(reinterpret_cast<const char16_t *>(ReadBytes(dir.path("result.htm")).constData() + 2));
    EXPECT_TRUE(report.contains("Memo: said &lt;twice&gt; = sure"));
}

// The Memos column comes with any memo of the document, also one on uncoded text
// or the document memo, so a table's columns follow the document, not where its
// memos happen to lie.
TEST_F(FormTest, StatisticsTableHasMemosWhenTheDocumentHasAny)
{
    Viewer viewer;
    for (const bool onText : {true, false}) {
        SCOPED_TRACE(onText ? "memo on uncoded text" : "document memo");
        confirms.push_back(TAnswer::No); // the previous case's memo is not saved
        open(writeFile("a.txt", "<p>one</p> and more"));
        loadCodes("[Praise]\nbegin=<p>\nend=</p>\ncolor=00FF00\n");
        if (onText)
            AddMemo(form->Editor(), 15, 4, "later");
        else
            SetDocumentMemo(*form->Editor().document(), "whole interview");
        form->btnStatClick();
        const QList<QByteArray> rows = ReadBytes(dir.path("result.csv")).split('\n');
        EXPECT_TRUE(rows.value(0).endsWith(",Memos\r")) << rows.value(0).toStdString();
        EXPECT_EQ(rows.value(1).toStdString(), "1,Praise,<p>...</p>,one,1,1,1,\r");
    }
}
