// The figures: the numbers they show read back from the SVG, the same bytes for
// the same input, text kept as text, and the image at the size asked for.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>

#include "TestSupport.h"
#include "stats/Charts.h"
#include "platform/Memos.h"
#include "stats/Statistics.h"

namespace {

TTagInfo code(const char *name, const char *begin, const char *end, const char *color)
{
    TTagInfo t;
    t.Name = name;
    t.BeginTag = begin;
    t.EndTag = end;
    t.ColorHex = color;
    return t;
}

TStatArray sampleStats()
{
    const TTagArray tags = {code("\xE5\xB7\xA5\xE4\xBD\x9C", "<w>", "</w>", "1F77B4"), // 工作
                            code("Q&A <\"x\">", "<q>", "</q>", "FF7F0E"), code("none", "<n>", "</n>", "2CA02C")};
    // The codes get 3, 2 and 0 segments. Two texts are repeated, so the number of segments differs
    // from the number of distinct texts.
    return ComputeStatistics(tags, QString::fromUtf8("<w>\xE6\x88\x91\xE4\xBB\xAC</w> <q>ab</q> <w>x</w> <q>ab</q>"
                                                     " <w>\xE6\x88\x91\xE4\xBB\xAC</w>"));
}

THeatMap sampleMap()
{
    // The values go row by row. The link function gets indices from 0 and writes them from 1, so
    // row 1, column 1 leads to "seg/2.htm#c2". The second document's name holds markup characters
    // that the drawing has to escape.
    return {QStringLiteral("map"), QStringLiteral("Segments by document"), QStringLiteral("cells"),
            QStringLiteral("Document"), QStringLiteral("Code"), QStringLiteral("Segments"),
            {QStringLiteral("one.txt"), QStringLiteral("two & <three>.txt")},
            {QStringLiteral("A"), QString::fromUtf8("\xE5\xB7\xA5")}, {{3, 0}, {1, 7}}, false,
            [](int r, int c) { return QStringLiteral("seg/%1.htm#c%2").arg(r + 1).arg(c + 1); }};
}

} // namespace

TEST(Charts, StatisticsBarsShowTheTablesCounts)
{
    const TStatArray stats = sampleStats();
    const QList<TChart> charts = StatisticsCharts(stats);
    ASSERT_EQ(charts.size(), 2);
    // The keys are the code's index and the series, here 0 throughout. Whole maps are compared, so
    // a missing bar fails as much as a wrong number, and so does one too many.
    std::map<QString, QString> expected;
    for (int i = 0; i < stats.size(); ++i)
        expected[QStringLiteral("%1,0").arg(i)] = QString::number(stats[i].SegmentCount);
    EXPECT_EQ(ChartValues(charts[0].Svg), expected);
    // Characters: 我们 twice and x once; ab twice; none.
    EXPECT_EQ(ChartValues(charts[1].Svg),
              (std::map<QString, QString>{{"0,0", "5"}, {"1,0", "4"}, {"2,0", "0"}}));
    // Each bar in its code's colour; the name kept as text, Chinese as it is.
    EXPECT_TRUE(charts[0].Svg.contains(QLatin1String("fill=\"#FF7F0E\"")));
    EXPECT_TRUE(charts[0].Svg.contains(QLatin1String("Q&amp;A &lt;&quot;x&quot;&gt;")));
    EXPECT_TRUE(charts[0].Svg.contains(QString::fromUtf8("\xE5\xB7\xA5\xE4\xBD\x9C")));
    EXPECT_TRUE(charts[0].Svg.contains(QLatin1String("Noto Sans CJK SC")));
}

TEST(Charts, EveryChartHasATitleAndADescriptionForScreenReaders)
{
    const QList<TChart> charts = StatisticsCharts(sampleStats()) + QList<TChart>{DrawHeatMap(sampleMap())};
    for (const TChart &c : charts) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_TRUE(c.Svg.contains(QLatin1String("role=\"img\"")));
        // The ids carry the chart's name, so that figures placed in one page do not refer to each
        // other's title or description.
        EXPECT_TRUE(c.Svg.contains(QStringLiteral("aria-labelledby=\"chart-%1-title chart-%1-desc\"").arg(c.Name)));
        EXPECT_TRUE(c.Svg.contains(QStringLiteral("<title id=\"chart-%1-title\">").arg(c.Name)));
        EXPECT_TRUE(c.Svg.contains(QStringLiteral("<desc id=\"chart-%1-desc\">").arg(c.Name)));
        EXPECT_FALSE(c.Svg.contains(QLatin1String("<script")));
    }
    // The description spells out the counts, so the numbers can be had without seeing the bars.
    EXPECT_TRUE(charts[0].Svg.contains(QString::fromUtf8("\xE5\xB7\xA5\xE4\xBD\x9C: 3; Q&amp;A")));
}

TEST(Charts, SameInputGivesTheSameBytesInAnyLocale)
{
    const QByteArray first = ChartFile(StatisticsCharts(sampleStats())[0]) + ChartFile(DrawHeatMap(sampleMap()));
    // A default-constructed QLocale holds the default of the moment, kept here to be put back. All
    // drawing under the German locale comes before that and the checks come after it, so other
    // tests do not inherit the German default.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The values in the other charts are whole numbers; only this one has a decimal mark in a
    // value, which German would write as 0,125.
    TBarChart fractions{"f", "Fractions", "d", "Alpha", {"a"}, {}, {}, {{0.125}}, 3};
    const QByteArray german = ChartFile(StatisticsCharts(sampleStats())[0]) + ChartFile(DrawHeatMap(sampleMap()));
    const QString fractionSvg = DrawBarChart(fractions).Svg;
    QLocale::setDefault(before);
    EXPECT_EQ(first, german);
    EXPECT_EQ(ChartValues(fractionSvg), (std::map<QString, QString>{{"0,0", "0.125"}}));
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
}

TEST(Charts, HeatMapCellsHoldTheTableAndLeadToTheirSegments)
{
    const TChart chart = DrawHeatMap(sampleMap());
    // 0 has no cell of its own: the grid behind shows it.
    EXPECT_EQ(ChartValues(chart.Svg), (std::map<QString, QString>{{"0,0", "3"}, {"1,0", "1"}, {"1,1", "7"}}));
    EXPECT_TRUE(chart.Svg.contains(QLatin1String("<a href=\"seg/2.htm#c2\"><rect class=\"cell\"")));
    EXPECT_FALSE(chart.Svg.contains(QLatin1String("seg/1.htm#c2")));
    EXPECT_TRUE(chart.Svg.contains(QLatin1String("two &amp; &lt;three&gt;.txt")));
    // The areas lead back to row and column.
    ASSERT_EQ(chart.Areas.size(), 3);
    const TChartArea &last = chart.Areas.last();
    const TChartArea *hit = chart.AreaAt(last.Rect.center());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(std::pair(hit->Row, hit->Column), std::pair(1, 1));
    // This point lies near the corner, outside the cells, where the lookup answers with null.
    EXPECT_EQ(chart.AreaAt(QPointF(1, 1)), nullptr);
}

TEST(Charts, CoOccurrenceLeavesACodeAgainstItselfOut)
{
    THeatMap m = sampleMap();
    m.NoDiagonal = true;
    m.Link = {};
    m.Rows = m.Columns;
    // The 9s stand on the diagonal and must not turn up among the values read back; only the two
    // 2s may.
    m.Values = {{9, 2}, {2, 9}};
    const TChart chart = DrawHeatMap(m);
    EXPECT_EQ(ChartValues(chart.Svg), (std::map<QString, QString>{{"0,1", "2"}, {"1,0", "2"}}));
    EXPECT_EQ(chart.Svg.count(QLatin1String("class=\"self\"")), 2);
    // Its grey has a place in the scale, apart from the blank of 0.
    EXPECT_TRUE(chart.Svg.contains(QLatin1String("fill=\"#cccccc\"/><text x=\"")));
    EXPECT_TRUE(chart.Svg.contains(QLatin1String(">the code itself</text>")));
    EXPECT_FALSE(chart.Svg.contains(QLatin1String("<a ")));
}

TEST(Charts, BarsOfSeveralSeriesWithUndefinedAndNegativeValues)
{
    // Values are given per name and then per series: "a" has -0.25 and 0.5, "b" has no Alpha and
    // 1.0. An undefined value still keeps an entry with an empty value and an area of its own,
    // which makes four areas. The last number sets the decimals.
    TBarChart c{"agree", "Agreement", "d", "Alpha", {"a", "b"}, {},
                {{"Alpha", "#0072B2"}, {"Matched", "#E69F00"}}, {{-0.25, 0.5}, {std::nullopt, 1.0}}, 2};
    const TChart chart = DrawBarChart(c);
    EXPECT_EQ(ChartValues(chart.Svg),
              (std::map<QString, QString>{{"0,0", "-0.25"}, {"0,1", "0.50"}, {"1,0", ""}, {"1,1", "1.00"}}));
    EXPECT_TRUE(chart.Svg.contains(QLatin1String("b, Alpha: undefined")));
    EXPECT_EQ(chart.Areas.size(), 4);
}

TEST(Charts, ANegativeBarsNumberStandsBeforeItsEndClearOfTheNames)
{
    TBarChart c{"agree", "Agreement", "d", "Alpha", {"a long name", "b"}, {}, {}, {{-1.0}, {0.5}}, 2};
    const QString svg = DrawBarChart(c).Svg;
    // With the anchor at the end, x is the right edge of the text, for the name as for the number
    // below. The patterns depend on the order of the attributes in the SVG.
    static const QRegularExpression name(QStringLiteral("<text x=\"([0-9.]+)\" y=\"[0-9.]+\" text-anchor=\"end\" "
                                                        "fill=\"#222222\">a long name</text>"));
    static const QRegularExpression value(QStringLiteral("<text x=\"([0-9.]+)\" y=\"[0-9.]+\" fill=\"#222222\" "
                                                         "text-anchor=\"end\">-1.00</text>"));
    // A bar's x is its left edge, which for a negative value is the end away from zero. The [^>]*
    // keeps the match within one tag.
    static const QRegularExpression bar(QStringLiteral("<rect class=\"bar\" x=\"([0-9.]+)\"[^>]*data-value=\"-1.00\""));
    const QRegularExpressionMatch n = name.match(svg), v = value.match(svg), b = bar.match(svg);
    // A failed match gives empty captures, which would read as 0 in the comparisons below, so all
    // three must be found first.
    ASSERT_TRUE(n.hasMatch() && v.hasMatch() && b.hasMatch()) << svg.toStdString();
    EXPECT_LT(v.captured(1).toDouble(), b.captured(1).toDouble());
    // Five characters of about 0.6 em at 12 px, and a gap.
    EXPECT_GT(v.captured(1).toDouble() - 5 * 0.6 * 12, n.captured(1).toDouble());
}

TEST(Charts, ScaleGetsDarkerAllTheWay)
{
    // Lightness alone orders the scale, so it reads the same without red-green or
    // blue-yellow vision and in grey print.
    double previous = 101;
    for (int i = 0; i <= 20; ++i) {
        const QColor c(ScaleColor(i / 20.0));
        // The weights add up to 1, with green counting most and blue least, as in perceived
        // brightness.
        const double lightness = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
        EXPECT_LT(lightness * 100, previous) << i;
        previous = lightness * 100;
    }
}

TEST(Charts, FilesBesideTheReportAndAnImageAtTheSizeAskedFor)
{
    ScratchDir dir;
    const QList<TChart> charts = StatisticsCharts(sampleStats());
    // Each file name is the report's path without its ending, followed by a hyphen and the chart's
    // own part.
    const QStringList files = WriteChartFiles(charts, dir.path("result.htm"));
    EXPECT_EQ(files, QStringList({dir.path("result-segments.svg"), dir.path("result-characters.svg")}));
    EXPECT_EQ(ReadBytes(files[0]), ChartFile(charts[0]));
    WriteChartPng(charts[0], dir.path("s.png"), 1520);
    const QImage png(dir.path("s.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.width(), 1520);
    // Only the width is asked for; the height follows from the drawing's proportions, rounded to
    // whole pixels.
    EXPECT_EQ(png.height(), qRound(1520 * charts[0].Size.height() / charts[0].Size.width()));
    // The bars are drawn: the first code's colour is in the image.
    const TChartArea &bar = charts[0].Areas[0];
    // Pixels per unit of the drawing, to carry a point from the chart's areas over to the image.
    const double scale = 1520 / charts[0].Size.width();
    // Four units in from the left and halfway up, clear of the edges, where smoothing could mix
    // the bar's colour with the background.
    const QPointF inBar(bar.Rect.left() + 4, bar.Rect.center().y());
    EXPECT_EQ(QColor(png.pixel((inBar * scale).toPoint())).name(), QStringLiteral("#1f77b4"));
}
