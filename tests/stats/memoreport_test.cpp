/*
 * Checks the memos of a document on their way from places in the text to a report. MemoRows sorts
 * the places and works out line, column and anchor; FormatMemoReport and FormatMemoCsv turn the
 * rows into a page and a table in memory. The Write functions must put the same content into
 * files, the page with CR LF line breaks. The tests share the sample built by Rows.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "stats/MemoReport.h"

namespace {

TMemoPlace Place(int index, int length, const QString &text, const QString &author = QString())
{
    TMemoPlace p{};
    p.Index = index;
    p.Length = length;
    p.Memo.Text = text;
    p.Memo.Author = author;
    return p;
}

const QString Doc = QString::fromUtf8("first line\r\n第二行 the city\r\n\r\nend");

QList<TMemoRow> Rows()
{
    // The city is found at 16 and its line starts at 12, after "first line" and its break, which
    // makes column 16 - 12 + 1 = 5.
    const int city = int(Doc.indexOf("the city")), end = int(Doc.indexOf("end"));
    // Out of order, as a caller might give them; over a break; at the very start.
    return MemoRows(Doc,
                    {Place(end, 3, "=HYPERLINK(\"http://x\")", "Ana, \"A\" Ruiz"),
                     Place(city, 8, "<script>alert(1)</script> & more\nsecond line"), Place(0, 5, "start"),
                     Place(6, 8, "over a break")},
                    "about the <whole> interview");
}

} // namespace

TEST(MemoReport, RowsHaveTheirPlacesInOrderAfterTheDocumentMemo)
{
    const QList<TMemoRow> rows = Rows();
    ASSERT_EQ(rows.size(), 5);
    struct Want {
        int line, column;
        const char *anchor;
    };
    // Lines and columns count from 1; 0 marks the memo on the whole document. The memo at 6 with
    // length 8 covers "line", the two characters of the break and two Chinese characters.
    const Want want[] = {{0, 0, ""}, {1, 1, "first"}, {1, 7, "line\r\n第二"}, {2, 5, "the city"}, {4, 1, "end"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].Line, want[i].line);
        EXPECT_EQ(rows[i].Column, want[i].column);
        EXPECT_EQ(rows[i].Anchor.toStdString(), want[i].anchor);
    }
    EXPECT_EQ(rows[0].Text, "about the <whole> interview");
    // An empty document memo adds no row.
    EXPECT_TRUE(MemoRows(Doc, {}, "").isEmpty());
}

TEST(MemoReport, HtmlEscapesEveryTextFromTheDocument)
{
    const QString page = FormatMemoReport(Rows(), "C:\\data\\<x>.rtf");
    EXPECT_TRUE(page.startsWith("<!DOCTYPE html>"));
    EXPECT_FALSE(page.contains("<script>"));
    EXPECT_FALSE(page.contains("<whole>"));
    EXPECT_FALSE(page.contains("<x>"));
    EXPECT_TRUE(page.contains("&lt;script&gt;alert(1)&lt;/script&gt; &amp; more<br>second line"));
    EXPECT_TRUE(page.contains("<td class=\"p\">Document</td><td class=\"t\"></td>"
                              "<td class=\"m\">about the &lt;whole&gt; interview</td>"));
    EXPECT_TRUE(page.contains("<td class=\"p\">line 2, column 5</td><td class=\"t\">the city</td>"));
    EXPECT_TRUE(page.contains(QString::fromUtf8("line<br>第二")));
    EXPECT_TRUE(page.contains("Ana, &quot;A&quot; Ruiz"));
    EXPECT_TRUE(page.contains("5 memos"));
}

TEST(MemoReport, CsvFollowsTheResultTableRules)
{
    const QByteArray csv = FormatMemoCsv(Rows());
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(csv.mid(3));
    const QStringList expected = {
        "No.,Line,Column,Text,Memo,Author",
        "1,,,,about the <whole> interview,",
        "2,1,1,first,start,",
        QString::fromUtf8("3,1,7,\"line\r\n第二\",over a break,"),
        "4,2,5,the city,\"<script>alert(1)</script> & more\r\nsecond line\",",
        // The formula guard, quotes doubled.
        "5,4,1,end,\"'=HYPERLINK(\"\"http://x\"\")\",\"Ana, \"\"A\"\" Ruiz\"",
    };
    EXPECT_EQ(text.toStdString(), (expected.join("\r\n") + "\r\n").toStdString());
}

TEST(MemoReport, FilesAreWrittenAsTheOtherReports)
{
    ScratchDir dir;
    WriteMemoReport(Rows(), "doc.rtf", dir.path("memos.htm"));
    const QByteArray page = ReadBytes(dir.path("memos.htm"));
    // UTF-8 that says so: a browser must not guess another encoding.
    ASSERT_TRUE(page.startsWith("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"));
    // The replacement works because breaks taken from the document are already <br> in the page; a
    // CR LF left there would become CR CR LF.
    EXPECT_EQ(QString::fromUtf8(page), FormatMemoReport(Rows(), "doc.rtf").replace("\n", "\r\n"));
    WriteMemoCsv(Rows(), dir.path("memos.csv"));
    EXPECT_EQ(ReadBytes(dir.path("memos.csv")), FormatMemoCsv(Rows()));
}
