// The study's and the agreement's figures: their numbers are the tables', the
// reports hold them where the templates ask, and each cell of the documents' map
// leads to a page of that document's segments.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "TestSupport.h"
#include "StudyFixture.h"
#include "formats/TextFile.h"
#include "study/Attributes.h"
#include "study/StudyCharts.h"
#include "study/StudyReport.h"

namespace {

// The entry named "-" is a separator, which the study leaves out: Q is code 0 of the study and B
// is code 1, although B stands third here.
const TTagArray Codes = {StudyCode("Q", "<q>", "</q>"), StudyCode("-", "", ""), StudyCode("B", "<b>", "</b>")};

// Q has two segments in one.txt and two in three.txt, B has one in one.txt, and two.txt has none.
// In one.txt a Q lies inside the B, which gives the co-occurrence figure something to show. A
// second call with the same folder rewrites the same files.
TStudy study(const ScratchDir &dir)
{
    WriteBytes(dir.path("one.txt"), "<q>a</q> <b><q>x</q></b>");
    WriteBytes(dir.path("two.txt"), "nothing");
    WriteBytes(dir.path("three.txt"), "<q>\xE5\xAD\xA6</q> <q>b</q>");
    TStudy s = CountStudy(Codes, {dir.path("one.txt"), dir.path("two.txt"), dir.path("three.txt")});
    // The table has no row for two.txt, so its site is the empty value and still forms a group in
    // the counts.
    AttachAttributes(s, ParseAttributeTable(QStringLiteral("file,site\none.txt,L\nthree.txt,M\n")));
    return s;
}

// The result refers into the list passed in, so a temporary list serves only within the same full
// expression.
const TChart &named(const QList<TChart> &charts, const char *name)
{
    for (const TChart &c : charts)
        if (c.Name == QLatin1String(name))
            return c;
    // Static, so that the reference stays valid after the return. The failure is not fatal: the
    // caller goes on and compares against this empty chart.
    static const TChart none;
    ADD_FAILURE() << "no chart " << name;
    return none;
}

} // namespace

TEST(StudyCharts, NumbersAreTheTables)
{
    ScratchDir dir;
    const TStudy s = study(dir);
    const QList<TChart> charts = StudyCharts(s, dir.path("study.htm"));
    // The expected numbers, keyed "row,column" from zero as ChartValues gives them, and built from
    // the study's own tables.
    std::map<QString, QString> totals, bydoc, cooc, site;
    for (int c = 0; c < s.Codes.size(); ++c) {
        totals[QStringLiteral("%1,0").arg(c)] = QString::number(s.Codes[c].SegmentCount);
        // A document without segments of a code has no number in its cell, so zeros are left out
        // of the expected map.
        for (int d = 0; d < s.Documents.size(); ++d)
            if (s.Codes[c].PerDocument[d])
                bydoc[QStringLiteral("%1,%2").arg(d).arg(c)] = QString::number(s.Codes[c].PerDocument[d]);
        // A code against itself is left out, and so are pairs that share no text.
        for (int o = 0; o < s.Codes.size(); ++o)
            if (o != c && s.CoOccurrence[c][o])
                cooc[QStringLiteral("%1,%2").arg(c).arg(o)] = QString::number(s.CoOccurrence[c][o]);
    }
    const QList<TAttributeCount> counts = CountByAttribute(s);
    // Unlike the two maps above, this figure holds its zeros too, such as those of B for site M.
    for (int c = 0; c < s.Codes.size(); ++c)
        for (int v = 0; v < counts.size(); ++v)
            site[QStringLiteral("%1,%2").arg(c).arg(v)] = QString::number(counts[v].Segments[c]);
    EXPECT_EQ(ChartValues(named(charts, "codes").Svg), totals);
    EXPECT_EQ(ChartValues(named(charts, "documents").Svg), bydoc);
    EXPECT_EQ(ChartValues(named(charts, "cooccurrence").Svg), cooc);
    EXPECT_EQ(ChartValues(named(charts, "attribute-1").Svg), site);
    // Written out by hand, so that the comparisons above cannot pass on two empty maps. Row 1,
    // two.txt, is absent.
    EXPECT_EQ(bydoc, (std::map<QString, QString>{{"0,0", "2"}, {"0,1", "1"}, {"2,0", "2"}}));
    // Pages and anchors count from one: three.txt is document 2 and Q is code 0, hence 3.htm and
    // #c1. The folder takes its name from the report, study.htm.
    EXPECT_TRUE(named(charts, "documents").Svg.contains(QLatin1String("<a href=\"study-segments/3.htm#c1\">")));
    // The same study, the same bytes.
    EXPECT_EQ(ChartsHtml(charts), ChartsHtml(StudyCharts(study(dir), dir.path("study.htm"))));
}

TEST(StudyCharts, AttributeValuesBeyondTheColorsStillLookApart)
{
    ScratchDir dir;
    QStringList paths;
    QByteArray table = "file,site\n";
    // Twenty documents with a value of their own each, S0 to S19, so the legend needs twenty
    // swatches.
    for (int d = 0; d < 20; ++d) {
        paths.append(dir.path(QStringLiteral("%1.txt").arg(d)));
        WriteBytes(paths.back(), "<q>a</q>");
        table += QByteArray::number(d) + ".txt,S" + QByteArray::number(d) + '\n';
    }
    TStudy s = CountStudy(Codes, paths);
    AttachAttributes(s, ParseAttributeTable(QString::fromLatin1(table)));
    const QList<TChart> charts = StudyCharts(s, dir.path("study.htm"));
    const TChart &chart = named(charts, "attribute-1");
    // Every value's swatch in the legend, as drawn: no two alike.
    WriteChartPng(chart, dir.path("c.png"), int(chart.Size.width()));
    const QImage image(dir.path("c.png"));
    // Legend swatches are told from the other rectangles by their size, 12 by 12; the captures are
    // the left and top edges.
    static const QRegularExpression swatch(
        QStringLiteral("<rect x=\"([0-9.]+)\" y=\"([0-9.]+)\" width=\"12\" height=\"12\""));
    QList<QImage> swatches;
    for (const QRegularExpressionMatch &m : swatch.globalMatch(chart.Svg))
        swatches.append(image.copy(int(m.captured(1).toDouble()), int(m.captured(2).toDouble()), 12, 12));
    // Without this, a pattern that matched nothing would leave no pairs to compare and the test
    // would pass.
    ASSERT_EQ(swatches.size(), 20);
    for (int i = 0; i < swatches.size(); ++i)
        for (int j = i + 1; j < swatches.size(); ++j)
            EXPECT_NE(swatches[i], swatches[j]) << "values " << i + 1 << " and " << j + 1;
}

TEST(StudyCharts, EachDocumentWithSegmentsGetsAPageAnchoredByCode)
{
    ScratchDir dir;
    const TStudy s = study(dir);
    WriteSegmentPages(Codes, s, dir.path("study.htm"), 2);
    const QString one = QString::fromUtf8(ReadBytes(dir.path("study-segments/1.htm")));
    EXPECT_TRUE(one.contains(QLatin1String("<h2 id=\"c1\">"))) << one.toStdString();
    // Anchors number the study's codes, without the separator: B is c2, not c3.
    EXPECT_TRUE(one.contains(QLatin1String("<h2 id=\"c2\">"))) << one.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path("study-segments/2.htm"))); // no segments
    // Pages keep the number of their document, so the third document is 3.htm although there is no
    // 2.htm.
    const QString three = QString::fromUtf8(ReadBytes(dir.path("study-segments/3.htm")));
    // The bold is the page's own markup around the segment; three.txt has no such tag itself.
    EXPECT_TRUE(three.contains(QString::fromUtf8("<b>\xE5\xAD\xA6</b>"))) << three.toStdString();
    EXPECT_FALSE(three.contains(QLatin1String("id=\"c2\"")));
}

TEST(StudyCharts, ReportsHoldTheChartsWhereTheTemplateAsks)
{
    ScratchDir dir;
    const TStudy s = study(dir);
    // The shipped templates must ask for the charts themselves, or their reports would have none.
    for (const char *tpl : {"study.tpl", "agreement.tpl"})
        EXPECT_TRUE(ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/res/") + tpl).contains("{@charts}")) << tpl;
    WriteBytes(dir.path("t.tpl"), "<p>{@codes}</p>{@charts}");
    ASSERT_TRUE(WriteStudyReport(s, dir.path("t.tpl"), dir.path("r.htm")));
    const QString report = DecodeTextFile(ReadBytes(dir.path("r.htm")));
    // The report holds several figures, so the one to read is picked by name.
    EXPECT_EQ(ChartValues(report, QStringLiteral("documents")),
              ChartValues(named(StudyCharts(s, dir.path("r.htm")), "documents").Svg));
    // A template of before the charts: the report as it was.
    WriteBytes(dir.path("old.tpl"), "<p>{@codes}</p>");
    ASSERT_TRUE(WriteStudyReport(s, dir.path("old.tpl"), dir.path("old.htm")));
    // Two is the number of codes without the separator. The template has no line break; the one at
    // the end comes from the writing.
    EXPECT_EQ(DecodeTextFile(ReadBytes(dir.path("old.htm"))), "<p>2</p>\r\n");
}

TEST(StudyCharts, AgreementBarsAreTheCodeTablesFigures)
{
    const TTagArray codes = {StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")};
    // All three versions hold the same plain text, "abcd". A covers "ab" in the first two and only
    // "b" in the third; B covers "d" in the first alone.
    const TCoderAgreement v = CompareVersions(codes, {"1", "2", "3"}, {"<a>ab</a>c<b>d</b>", "<a>ab</a>cd", "a<a>b</a>cd"});
    const QList<TChart> charts = AgreementCharts(v.All);
    std::map<QString, QString> alpha, matched;
    for (int c = 0; c < v.All.Codes.size(); ++c) {
        const TAgreementCode &code = v.All.Codes[c];
        // Two bars per code: column 0 is alpha over the code's whole table, column 1 the same
        // after CodedOnly. Both sides are compared as formatted text.
        alpha[QStringLiteral("%1,0").arg(c)] = FormatKappa(KrippendorffAlpha(code.Coders));
        alpha[QStringLiteral("%1,1").arg(c)] = FormatKappa(KrippendorffAlpha(CodedOnly(code.Coders)));
        matched[QStringLiteral("%1,0").arg(c)] = FormatPercent(MatchedPercent(code.AllSegments()));
    }
    EXPECT_EQ(ChartValues(named(charts, "alpha").Svg), alpha);
    EXPECT_EQ(ChartValues(named(charts, "matched").Svg), matched);
    // Guards against both sides being empty. A missing key would fail as well, since the lookup
    // then yields an empty string.
    EXPECT_NE(alpha["0,0"], "");
}
