/*
 * Checks that a code's total combines its own segments with those of the codes below it, and that
 * report and CSV show this total only when the codes form a tree. The link is the parent's name in
 * each code. Totals count places in the text, not words or codings, so the table cases differ
 * mainly in how the stretches of parent and child overlap.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "TestSupport.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Statistics.h"

namespace {

// Family > Aunt > Niece, and Work beside them; tags <f>, <a>, <n>, <w>.
TTagArray Codes()
{
    TTagArray list;
    for (const char *line : {"Family:f:", "Aunt:a:Family", "Niece:n:Aunt", "Work:w:"}) {
        // A top code's line ends in a colon, so the split still yields a third, empty part and
        // p[2] is valid for each line.
        const QList<QByteArray> p = QByteArray(line).split(':');
        // The reference holds only until the next emplace_back, which may move the elements, so
        // the fields are filled at once.
        TTagInfo &t = list.emplace_back();
        t.Name = p[0];
        t.BeginTag = "<" + p[1] + ">";
        t.EndTag = "</" + p[1] + ">";
        t.ColorHex = "000000";
        t.Parent = p[2];
    }
    return list;
}

// "Name:segments/total" in report order.
std::string Totals(const TStatArray &stats)
{
    QByteArray out;
    for (const TStatInfo &s : stats)
        out += QByteArray(s.Depth, '.') + s.Name + ':' + QByteArray::number(s.SegmentCount) + '/' +
               QByteArray::number(s.TotalCount) + ' ';
    return out.trimmed().toStdString();
}

TEST(TreeTotals, Table)
{
    // In the second case Family's segment, once trimmed, covers exactly Aunt's "x". That stretch
    // and Aunt's "y" make a total of 2, not 3. In the fourth, "one x" and "x" end together but
    // begin apart, so both count.
    struct Case {
        const char *what, *text, *totals;
    } cases[] = {
        {"each level adds its own", "<f>x</f> <a>y</a> <n>z</n> <w>v</w>",
         "Family:1/3 .Aunt:1/2 ..Niece:1/1 Work:1/1"},
        {"parent and child on the same stretch count once", "<f> <a>x</a> </f> <a>y</a>",
         "Family:1/2 .Aunt:2/2 ..Niece:0/0 Work:0/0"},
        {"three levels on one stretch", "<f><a><n>x</n></a></f>", "Family:1/1 .Aunt:1/1 ..Niece:1/1 Work:0/0"},
        {"a child's stretch inside a longer one is another", "<f>one <a>x</a></f>",
         "Family:1/2 .Aunt:1/1 ..Niece:0/0 Work:0/0"},
        {"the same text twice is two stretches", "<a>x</a> <n>x</n>", "Family:0/2 .Aunt:1/2 ..Niece:1/1 Work:0/0"},
        {"another top code does not count", "<f><w>x</w></f>", "Family:1/1 .Aunt:0/0 ..Niece:0/0 Work:1/1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Totals(ComputeAllStats(Codes(), QString::fromUtf8(c.text))), c.totals) << c.what;
}

TEST(TreeTotals, ReportAndTableGetTheColumnForATreeOnly)
{
    QTemporaryDir dir;
    const QString tpl = dir.filePath("t.tpl"), old = dir.filePath("old.tpl"), out = dir.filePath("r.htm");
    WriteBytes(tpl, "<tr><th>Segments</th>{@total}</tr>\n{@table}");
    WriteBytes(old, "{@table}");
    const TStatArray tree = ComputeAllStats(Codes(), QStringLiteral("<f> <a>x</a> </f>"));
    // Same tags and same text with the parents removed, so any difference in the output comes from
    // the tree alone.
    TTagArray flat = Codes();
    for (TTagInfo &t : flat)
        t.Parent.clear();
    const TStatArray plain = ComputeAllStats(flat, QStringLiteral("<f> <a>x</a> </f>"));
    // Each call overwrites the same output file, so the content is returned as a string before the
    // next report is written.
    const auto report = [&](const TStatArray &stats, const QString &t) {
        EXPECT_TRUE(WriteReport(stats, t, out));
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(ReadBytes(out).constData() + 2)).toStdString();
    };
    const std::string withTree = report(tree, tpl);
    EXPECT_NE(withTree.find("<th class=\"num\">With subcodes</th>"), std::string::npos);
    EXPECT_NE(withTree.find("<td class=\"n\">Family</td>"), std::string::npos);
    EXPECT_NE(withTree.find("<td class=\"n\" style=\"padding-left:2.1em\">Aunt</td>"), std::string::npos);
    EXPECT_NE(withTree.find("<td class=\"f\">1</td><td class=\"tt\">1</td>"), std::string::npos);
    // This searches the whole page, not just the class names, so neither the template nor the code
    // names may contain "tt".
    EXPECT_EQ(report(plain, tpl).find("tt"), std::string::npos);
    EXPECT_EQ(report(plain, tpl).find("{@total}"), std::string::npos);
    EXPECT_EQ(report(tree, old).find("tt"), std::string::npos); // an old template keeps its six cells

    EXPECT_EQ(FormatCsv(plain).split('\n').first().trimmed(), "\xEF\xBB\xBFNo.,Code,Tags,Segment,Count,Segments,Distinct");
    const QList<QByteArray> rows = FormatCsv(tree).split('\n');
    EXPECT_EQ(rows[0].trimmed(), "\xEF\xBB\xBFNo.,Code,Tags,Segment,Count,Segments,Distinct,Level,With subcodes");
    // Family's segment keeps Aunt's tags as text. The last two fields are level 0 and total 1,
    // since Aunt's segment is the same stretch.
    EXPECT_EQ(rows[1].trimmed(), "1,Family,<f>...</f>,<a>x</a>,1,1,1,0,1");
    EXPECT_EQ(rows[2].trimmed(), "2,Aunt,<a>...</a>,x,1,1,1,1,1");
}

} // namespace
