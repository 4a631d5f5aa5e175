// The study's and the agreement's reports: tables for spreadsheets byte for byte,
// HTML filled into the templates with document text kept as text.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "StudyFixture.h"
#include "platform/TextFile.h"
#include "study/Attributes.h"
#include "study/StudyReport.h"

namespace {

TStudy smallStudy()
{
    TStudyCounter counter({StudyCode("Q&A", "<q>", "</q>"), StudyCode("B", "<b>", "</b>")});
    counter.AddDocument("/data/one.txt", QString::fromUtf8("<q>a, \"b\"</q> <b><q>x</q></b>"));
    counter.AddDocument("/data/two.txt", QString::fromUtf8("<q><script>\xE5\xAD\xA6</q>"));
    return counter.Result();
}

QString fill(const QString &tpl, const std::function<bool(const QString &, const QString &)> &write)
{
    ScratchDir dir;
    WriteBytes(dir.path("t.tpl"), tpl.toUtf8());
    EXPECT_TRUE(write(dir.path("t.tpl"), dir.path("r.htm")));
    EXPECT_FALSE(write(dir.path("none.tpl"), dir.path("r2.htm")));
    return DecodeTextFile(ReadBytes(dir.path("r.htm")));
}

} // namespace

TEST(StudyReport, StudyTableForSpreadsheets)
{
    EXPECT_EQ(FormatStudyCsv(smallStudy()), "\xEF\xBB\xBF"
                                            "Documents\r\n"
                                            "No.,Document,Segments\r\n"
                                            "1,/data/one.txt,3\r\n"
                                            "2,/data/two.txt,1\r\n"
                                            "\r\n"
                                            "Codes\r\n"
                                            "No.,Code,Tags,Segments,Documents,Distinct\r\n"
                                            "1,Q&A,<q>...</q>,3,2,3\r\n"
                                            "2,B,<b>...</b>,1,1,1\r\n"
                                            "\r\n"
                                            "Segments by document\r\n"
                                            "No.,Code,one.txt,two.txt,Total\r\n"
                                            "1,Q&A,2,1,3\r\n"
                                            "2,B,1,0,1\r\n"
                                            "\r\n"
                                            "Co-occurrence: segments of the row's code that overlap a segment of the "
                                            "column's\r\n"
                                            "No.,Code,Q&A,B\r\n"
                                            "1,Q&A,,1\r\n"
                                            "2,B,1,\r\n"
                                            "\r\n"
                                            "Distinct segments\r\n"
                                            "No.,Code,Segment,Count,Documents\r\n"
                                            "1,Q&A,<script>\xE5\xAD\xA6,1,1\r\n"
                                            "1,Q&A,\"a, \"\"b\"\"\",1,1\r\n"
                                            "1,Q&A,x,1,1\r\n"
                                            "2,B,<q>x</q>,1,1\r\n");
}

TEST(StudyReport, AttributesInTheTableAndTheReport)
{
    TStudy s = smallStudy();
    AttachAttributes(s, ParseAttributeTable(QString::fromUtf8("file,site\none.txt,<i>\xE5\x8C\x97</i>\n")));
    const QByteArray csv = FormatStudyCsv(s);
    EXPECT_TRUE(csv.startsWith(FormatStudyCsv(smallStudy()) + "\r\n")); // the same, then one section more
    EXPECT_TRUE(csv.endsWith("By document attribute\r\n"
                             "No.,Code,Attribute,Value,Documents with the value,Segments,Documents\r\n"
                             "1,Q&A,site,<i>\xE5\x8C\x97</i>,1,2,1\r\n"
                             "1,Q&A,site,(no value),1,1,1\r\n"
                             "2,B,site,<i>\xE5\x8C\x97</i>,1,1,1\r\n"
                             "2,B,site,(no value),1,0,0\r\n"))
        << csv.toStdString();
    const QString html = fill(QStringLiteral("{@attributes}|"),
                              [&](const QString &t, const QString &r) { return WriteStudyReport(s, t, r); });
    EXPECT_TRUE(html.contains(QString::fromUtf8("<td class=\"c\">&lt;i&gt;\xE5\x8C\x97&lt;/i&gt;</td>")));
    const QString without = fill(QStringLiteral("{@attributes}|"), [](const QString &t, const QString &r) {
        return WriteStudyReport(smallStudy(), t, r);
    });
    EXPECT_TRUE(without.startsWith("|")) << without.toStdString();
}

TEST(StudyReport, AgreementTableForSpreadsheets)
{
    const TAgreement a = CompareCoders({StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")}, "/c1/x.txt",
                                       "<a>abc</a>defghij", "/c2/x.txt", "abcdefg<a>hij</a>");
    EXPECT_EQ(FormatAgreementCsv(a), "\xEF\xBB\xBF"
                                     "Versions\r\n"
                                     "Version,Document\r\n"
                                     "1,/c1/x.txt\r\n"
                                     "2,/c2/x.txt\r\n"
                                     "\r\n"
                                     "Agreement over 10 characters\r\n"
                                     "No.,Code,Tags,Characters coded in 1,Characters coded in 2,Characters coded in "
                                     "both,Percent agreement,Kappa\r\n"
                                     "1,A,<a>...</a>,3,3,0,40.00,-0.429\r\n"
                                     "2,B,<b>...</b>,0,0,0,100.00,\r\n"
                                     ",Overall (1 codes used),,3,3,0,40.00,-0.429\r\n"
                                     "\r\n"
                                     "Differences\r\n"
                                     "Line,Column,Code,Coded only in,Characters,Text\r\n"
                                     "1,1,A,1,3,abc\r\n"
                                     "1,8,A,2,3,hij\r\n");
}

TEST(StudyReport, HtmlKeepsDocumentTextAsText)
{
    const QString study = fill(QStringLiteral("{@documents}|{@codes}|{@segments}|{@segrows}|{@cooc}|{@dochead}|{@copy}"),
                               [](const QString &t, const QString &r) { return WriteStudyReport(smallStudy(), t, r); });
    EXPECT_TRUE(study.startsWith("2|2|4|<tr><td class=\"n\">Q&amp;A</td>")) << study.toStdString();
    EXPECT_TRUE(study.contains(QString::fromUtf8("&lt;script&gt;\xE5\xAD\xA6")));
    EXPECT_FALSE(study.contains("<script>"));
    EXPECT_TRUE(study.contains("<th class=\"num\" title=\"two.txt\">2</th>"));
    EXPECT_TRUE(study.contains("Velmora"));

    const TAgreement a = CompareCoders({StudyCode("<A>", "<a>", "</a>")}, "\"1\".txt", "<a>x&y</a>", "2.txt", "x&y");
    const QString agreement = fill(QStringLiteral("{@first}|{@percent}|{@kappa}|{@differences}"),
                                   [&](const QString &t, const QString &r) { return WriteAgreementReport(a, t, r); });
    EXPECT_TRUE(agreement.startsWith("&quot;1&quot;.txt|0.00|0.000|")) << agreement.toStdString();
    EXPECT_TRUE(agreement.contains("<td class=\"n\">&lt;A&gt;</td>"));
    EXPECT_TRUE(agreement.contains("<td class=\"c\">x&amp;y</td>"));
}

TEST(StudyReport, NumberFormats)
{
    EXPECT_EQ(FormatPercent(100.0 * 2 / 3), "66.67");
    EXPECT_EQ(FormatKappa(-0.0001), "0.000");
    EXPECT_EQ(FormatKappa(-18.0 / 42), "-0.429");
    EXPECT_EQ(FormatKappa(std::nullopt), "");
}
