// The study's and the agreement's reports: tables for spreadsheets byte for byte,
// HTML filled into the templates with document text kept as text.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "StudyFixture.h"
#include "formats/TextFile.h"
#include "study/Attributes.h"
#include "study/StudyReport.h"

namespace {

// Two codes in two documents, with text that is awkward for both outputs: a comma and quotes for
// the CSV, an ampersand and a script tag for the HTML. Q&A has 2 segments in the first document
// and 1 in the second; B has one, and it encloses a Q&A segment, which gives the single
// co-occurrence.
TStudy smallStudy()
{
    TStudyCounter counter({StudyCode("Q&A", "<q>", "</q>"), StudyCode("B", "<b>", "</b>")});
    counter.AddDocument("/data/one.txt", QString::fromUtf8("<q>a, \"b\"</q> <b><q>x</q></b>"));
    counter.AddDocument("/data/two.txt", QString::fromUtf8("<q><script>\xE5\xAD\xA6</q>"));
    return counter.Result();
}

// Writes the template into a scratch folder, lets the given writer fill it and returns the report
// as text. It calls the writer a second time with a template that does not exist, so each test
// using it also checks that this returns false.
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
    // The whole table is compared, from the byte order mark to the last line end. The document
    // list has full paths, while the column heads have file names only. The co-occurrence cell of
    // a code with itself is empty rather than 0. Distinct segments with equal counts come in the
    // order of their text, not of their appearance, and B's segment keeps the inner tags. Only the
    // field with a comma and quotes is quoted, its own quotes doubled.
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

// The attribute table names one.txt only, so two.txt must turn up under (no value) instead of
// vanishing from the counts.
TEST(StudyReport, AttributesInTheTableAndTheReport)
{
    TStudy s = smallStudy();
    AttachAttributes(s, ParseAttributeTable(QString::fromUtf8("file,site\none.txt,<i>\xE5\x8C\x97</i>\n")));
    const QByteArray csv = FormatStudyCsv(s);
    EXPECT_TRUE(csv.startsWith(FormatStudyCsv(smallStudy()) + "\r\n")); // the same, then one section more
    // Q&A has 2 segments in the one document with the value and 1 in the one without. B has
    // nothing in two.txt, yet its row is written with zeros, so each code has a row for each
    // value.
    EXPECT_TRUE(csv.endsWith("By document attribute\r\n"
                             "No.,Code,Attribute,Value,Documents with the value,Segments,Documents\r\n"
                             "1,Q&A,site,<i>\xE5\x8C\x97</i>,1,2,1\r\n"
                             "1,Q&A,site,(no value),1,1,1\r\n"
                             "2,B,site,<i>\xE5\x8C\x97</i>,1,1,1\r\n"
                             "2,B,site,(no value),1,0,0\r\n"))
        << csv.toStdString();
    // The same markup that stands unchanged in the CSV has to be escaped here, or the browser
    // would take it for an italic tag.
    const QString html = fill(QStringLiteral("{@attributes}|"),
                              [&](const QString &t, const QString &r) { return WriteStudyReport(s, t, r); });
    EXPECT_TRUE(html.contains(QString::fromUtf8("<td class=\"c\">&lt;i&gt;\xE5\x8C\x97&lt;/i&gt;</td>")));
    const QString without = fill(QStringLiteral("{@attributes}|"), [](const QString &t, const QString &r) {
        return WriteStudyReport(smallStudy(), t, r);
    });
    // A study without attributes fills the place with nothing at all, so the bar comes first.
    EXPECT_TRUE(without.startsWith("|")) << without.toStdString();
}

TEST(StudyReport, AgreementTableForSpreadsheets)
{
    // Both versions hold the same 10 characters without their tags; one codes the first three, the
    // other the last three.
    const TAgreement a = CompareCoders({StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")}, "/c1/x.txt",
                                       "<a>abc</a>defghij", "/c2/x.txt", "abcdefg<a>hij</a>");
    // The versions agree only on the 4 characters coded by neither, so 40 percent. Chance
    // agreement is 0.3 * 0.3 + 0.7 * 0.7 = 0.58, and kappa is (0.40 - 0.58) / (1 - 0.58) = -0.429.
    // For B, used by nobody, chance agreement is 1 and the divisor 0, so its kappa cell stays
    // empty, and the overall row counts one code. Columns are counted without the tags: hij starts
    // at 8.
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

// Names of codes and documents and the segments themselves all go into HTML, in cells as well as
// in title attributes, so angle brackets, ampersands and quotes must arrive escaped.
TEST(StudyReport, HtmlKeepsDocumentTextAsText)
{
    const QString study = fill(QStringLiteral("{@documents}|{@codes}|{@segments}|{@segrows}|{@cooc}|{@dochead}|{@copy}"),
                               [](const QString &t, const QString &r) { return WriteStudyReport(smallStudy(), t, r); });
    // The first three places are plain figures: 2 documents, 2 codes and 4 segments.
    EXPECT_TRUE(study.startsWith("2|2|4|<tr><td class=\"n\">Q&amp;A</td>")) << study.toStdString();
    EXPECT_TRUE(study.contains(QString::fromUtf8("&lt;script&gt;\xE5\xAD\xA6")));
    EXPECT_FALSE(study.contains("<script>"));
    // A document's column is headed by its number, with the file name in the title, where it takes
    // no width.
    EXPECT_TRUE(study.contains("<th class=\"num\" title=\"two.txt\">2</th>"));
    EXPECT_TRUE(study.contains("Velmora"));

    // One version codes all 3 characters and the other none, so they agree nowhere. Chance
    // agreement is 1 * 0 + 0 * 1 = 0 as well, which makes kappa a defined 0.000 and not an empty
    // cell.
    const TAgreement a = CompareCoders({StudyCode("<A>", "<a>", "</a>")}, "\"1\".txt", "<a>x&y</a>", "2.txt", "x&y");
    const QString agreement = fill(QStringLiteral("{@first}|{@percent}|{@kappa}|{@differences}"),
                                   [&](const QString &t, const QString &r) { return WriteAgreementReport(a, t, r); });
    EXPECT_TRUE(agreement.startsWith("&quot;1&quot;.txt|0.00|0.000|")) << agreement.toStdString();
    EXPECT_TRUE(agreement.contains("<td class=\"n\">&lt;A&gt;</td>"));
    EXPECT_TRUE(agreement.contains("<td class=\"c\">x&amp;y</td>"));
}

// The column heads carry the document's and the code's names as titles: a name with
// "%1" or "%2" in it stays as it is.
TEST(StudyReport, HeadTitlesKeepPercentSigns)
{
    TStudyCounter counter({StudyCode("C%1", "<c>", "</c>")});
    // If the title were filled in first and the number by a second arg call, that call would
    // replace the %1 inside the file name and the head would lose it.
    counter.AddDocument("/data/%1 and %2.txt", "<c>x</c>");
    const TStudy s = counter.Result();
    const QString heads = fill(QStringLiteral("{@dochead}|{@coochead}"),
                               [&](const QString &t, const QString &r) { return WriteStudyReport(s, t, r); });
    EXPECT_EQ(heads.toStdString(), "<th class=\"num\" title=\"%1 and %2.txt\">1</th>|<th class=\"num\" title=\"C%1\">1</th>\r\n");
}

TEST(StudyReport, NumberFormats)
{
    EXPECT_EQ(FormatPercent(100.0 * 2 / 3), "66.67");
    // A small negative figure that rounds to zero is shown without a minus sign.
    EXPECT_EQ(FormatKappa(-0.0001), "0.000");
    // The kappa of the ten-character example above, with chance agreement taken off: (40 - 58) /
    // (100 - 58).
    EXPECT_EQ(FormatKappa(-18.0 / 42), "-0.429");
    // No value means undefined, which is kept apart from a kappa of zero.
    EXPECT_EQ(FormatKappa(std::nullopt), "");
}

// Two versions: the table opens as before (versions, then the table per code);
// more versions give one such table per pair, every pair's figures and alpha.
TEST(StudyReport, AgreementOfVersionsForSpreadsheets)
{
    const TTagArray codes = {StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")};
    // The same two texts as in the table for one pair above, so that both forms can be compared.
    const TCoderAgreement two = CompareVersions(codes, {"/c1/x.txt", "/c2/x.txt"}, {"<a>abc</a>defghij", "abcdefg<a>hij</a>"});
    const QByteArray pair = FormatAgreementCsv(two.All);
    const QByteArray all = FormatAgreementCsv(two);
    // The table for one pair is cut at its differences. The longer form must begin with the first
    // part and end with the second; whatever it adds can only stand between them.
    const qsizetype differences = pair.indexOf("Differences\r\n");
    EXPECT_TRUE(all.startsWith(pair.left(differences))) << all.toStdString();
    EXPECT_TRUE(all.endsWith(pair.mid(differences))) << all.toStdString();
    // A: 3 and 3 of 10, no overlap: 20 values, 6 ones, o01 = 6, alpha 1 - 19*6 / (6*14);
    // over the 6 coded: 12 values, 6 ones, alpha 1 - 11*6 / (6*6); kappa (0 - 18) / (36 - 18).
    EXPECT_TRUE(all.contains("1,2,40.00,-0.429,0.00,-1.000,-0.357,-0.833,0.00\r\n")) << all.toStdString();

    // Versions 1 and 2 are coded alike and version 3 differs from both, so the three pairs cover
    // full agreement as well as none.
    const TCoderAgreement three = CompareVersions(codes, {"1", "2", "3"}, {"<a>ab</a>c", "<a>ab</a>c", "ab<b>c</b>"});
    const QString csv = QString::fromUtf8(FormatAgreementCsv(three));
    for (const char *title : {"Versions 1 and 2: agreement over 3 characters", "Versions 1 and 3: agreement over 3",
                              "Versions 2 and 3: agreement over 3", "All 3 versions: alpha over 3 characters"})
        EXPECT_TRUE(csv.contains(title)) << title;
    // With more than two versions a difference lists all those that coded the stretch: ab by 1 and
    // 2 in one line, c by 3 alone.
    EXPECT_TRUE(csv.contains("Line,Column,Code,Coded in,Characters,Text\r\n1,1,A,1 2,2,ab\r\n1,3,B,3,1,c\r\n"))
        << csv.toStdString();
    // Undefined figures stay empty cells: nobody codes C, every figure of B's pair 1-2 is undefined.
    EXPECT_TRUE(csv.contains("2,B,<b>...</b>,0,0,0,100.00,\r\n"));
}

// A code list with a tree: each code's total with its subcodes gets a column of its
// own where the template has its place ({@total}), and a last column in the table
// for spreadsheets; a template without the place stays as it was.
TEST(StudyReport, TotalsWithSubcodesForATree)
{
    TTagInfo child = StudyCode("Kid", "<k>", "</k>");
    // A subcode points to its parent by the parent's name.
    child.Parent = "Top";
    TStudyCounter counter({StudyCode("Top", "<t>", "</t>"), child});
    // Top codes a and c, Kid codes b and c. Added up that would be 4 segments, but the total for
    // Top is 3, because c carries both codes at the same place and counts once.
    counter.AddDocument("/data/one.txt", QStringLiteral("<t>a</t> <k>b</k> <t><k>c</k></t>"));
    const TStudy s = counter.Result();
    const auto report = [&](const QString &t, const QString &r) { return WriteStudyReport(s, t, r); };
    // The place {@total} makes the column's head, while {@totals} makes the rows. One name begins
    // with the other, so filling the first must leave the second alone.
    const QString html = fill(QStringLiteral("<tr><th>Segments</th>{@total}</tr>{@totals}"), report);
    EXPECT_TRUE(html.startsWith("<tr><th>Segments</th><th class=\"num\">With subcodes</th></tr>")) << html.toStdString();
    // Top: its own 2 segments, 3 with Kid's; Kid: 2.
    EXPECT_TRUE(html.contains("Top</td>")) << html.toStdString();
    // One total cell for each of the two codes.
    EXPECT_EQ(html.count("<td class=\"tt\">"), 2);
    EXPECT_TRUE(html.contains("<td class=\"f\">2</td><td class=\"tt\">3</td>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td class=\"f\">2</td><td class=\"tt\">2</td>")) << html.toStdString();
    // Without the head's place in the template the rows leave the cell out too, so heads and cells
    // always match in number.
    EXPECT_FALSE(fill(QStringLiteral("{@totals}"), report).contains("\"tt\""));
    // The CSV has no template to ask for the column; the tree in the code list is enough to add
    // it.
    const QByteArray csv = FormatStudyCsv(s);
    EXPECT_TRUE(csv.contains("No.,Code,Tags,Segments,Documents,Distinct,With subcodes\r\n"
                             "1,Top,<t>...</t>,2,1,2,3\r\n"
                             "2,Kid,<k>...</k>,2,1,2,2\r\n"))
        << csv.toStdString();
}
