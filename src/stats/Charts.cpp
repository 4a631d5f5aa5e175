/*
 * Draws bar charts and heat maps as SVG text and passes them on as HTML figures, SVG files or PNG
 * images. Both drawing functions first estimate label widths and fix the layout, then append the
 * picture to one string while noting in Areas the rectangles that AreaAt looks up, so picture and
 * areas share their coordinates. Names, titles and labels are escaped by xml on their way into the
 * markup. StatisticsCharts sits on top and turns the statistics of codes into two bar charts with
 * the same rows.
 */
#include "stats/Charts.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "formats/TextFile.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"

namespace {

const QLatin1String Fonts("font-family=\"'WenQuanYi Micro Hei', 'Noto Sans CJK SC', sans-serif\"");
constexpr int FontPx = 12;
constexpr int Width = 760;
constexpr int TitleHeight = 30;
constexpr int MaxLabel = 220; // wider labels are cut, the whole one shows on pointing

// Text for XML: the five references, and no control character (XML has none).
QString xml(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Tab and LF are kept and other control characters become a blank, so in "a\r\nb" the
            // CR turns into a blank before the line break.
            if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
                out += c;
            else
                out += u' ';
        }
    }
    return out;
}

// Chinese, Japanese and Korean characters take a whole em, the rest about half.
bool wide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
           || (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
}

double textWidth(const QString &text)
{
    // An estimate by kind of character, with no font asked: 12 for a wide one and 7.2 for another,
    // so "Ab" is 14.4 wide. toUcs4 makes a surrogate pair count as one character.
    double w = 0;
    for (char32_t c : text.toUcs4())
        w += wide(c) ? FontPx : FontPx * 0.6;
    return w;
}

// The label cut to maxWidth with "…" at the cut.
QString fitted(const QString &text, double maxWidth)
{
    if (textWidth(text) <= maxWidth)
        return text;
    QString out;
    // Starts with the width of the "…", so the cut label still fits with it. At 220, up to 30
    // narrow letters stay whole, while 31 are cut to 29 and the "…".
    double w = FontPx * 0.6;
    for (char32_t c : text.toUcs4()) {
        w += wide(c) ? FontPx : FontPx * 0.6;
        if (w > maxWidth)
            break;
        out += QString::fromUcs4(&c, 1);
    }
    return out + u'\u2026';
}

QString n1(double v)
{
    // 12.04 becomes "12"; -0.04 becomes "-0.0", then "-0", then "0".
    QString s = QString::number(v, 'f', 1);
    if (s.endsWith(QLatin1String(".0")))
        s.chop(2);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString valueText(std::optional<double> v, int decimals)
{
    // A missing value gives an empty text, which the caller has to tell apart from a number. For a
    // present one with 3 decimals the limit below is 0.0005, so -0.0004 shows as "0.000".
    if (!v)
        return QString();
    // No "-0.000" for a value that rounds to nothing.
    const double r = std::abs(*v) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : *v;
    return QString::number(r, 'f', decimals);
}

// The svg element's start: its size, title and description for screen readers.
QString svgStart(const QString &name, const QString &title, const QString &description, int w, int h)
{
    // The title and desc ids come from the chart's name, so charts that share a page need
    // different names for aria-labelledby to reach the right texts.
    const QString id = QStringLiteral("chart-") + xml(name);
    // Title and description go in with the last arg call, so a "%1" written in them stays text
    // instead of being filled in by a later call.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1\" height=\"%2\" "
                          "viewBox=\"0 0 %1 %2\" role=\"img\" aria-labelledby=\"%3-title %3-desc\" %4 "
                          "font-size=\"%5\" data-chart=\"%6\">\n<title id=\"%3-title\">%7</title>\n"
                          "<desc id=\"%3-desc\">%8</desc>\n<rect width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>\n"
                          "<text x=\"8\" y=\"20\" font-size=\"15\" font-weight=\"bold\" fill=\"#222222\">%7</text>\n")
        .arg(w)
        .arg(h)
        .arg(id, Fonts)
        .arg(FontPx)
        .arg(xml(name), xml(title), xml(description));
}

// A step of 1, 2 or 5 times a power of ten that splits span into about four parts.
double niceStep(double span)
{
    // span must be above 0 for the logarithm to be finite; DrawBarChart sees to that. For a span
    // of 30, raw is 7.5 and power 1: 1, 2 and 5 are too small, so the step is 10 and makes three
    // parts.
    const double raw = span / 4;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// Okabe and Ito's colours, told apart with any common colour-vision deficiency.
const std::array<const char *, 8> SeriesColors = {"#0072B2", "#E69F00", "#009E73", "#CC79A7",
                                                  "#56B4E9", "#D55E00", "#F0E442", "#000000"};

// Marks in white over a dark colour and in black over a light one.
QString markColor(const QString &color)
{
    // Green weighs most and blue least, as the eye sees them. #0072B2 comes to about 0.37 and gets
    // white marks, #F0E442 to about 0.86 and gets black ones.
    const QColor c = QColor::fromString(color);
    const double luminance = 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    return luminance > 0.45 ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

// The marks over a bar or swatch as one path: lines drawn inside the rectangle,
// since not every renderer fills with SVG patterns.
QString marks(TChartMark mark, const QString &color, double x, double y, double w, double h)
{
    if (mark == TChartMark::None || w < 1 || h < 1)
        return QString();
    QString d;
    // Stripes stand 4 apart, from 2 inside the left edge: a swatch 12 wide at x 8 has them at 10,
    // 14 and 18. The band is one thick line through the middle, a third of the height but at least
    // 2.
    if (mark == TChartMark::Stripes)
        for (double at = x + 2; at < x + w - 0.5; at += 4)
            d += QStringLiteral("M%1 %2v%3").arg(n1(at), n1(y), n1(h));
    else
        d = QStringLiteral("M%1 %2h%3").arg(n1(x), n1(y + h / 2), n1(w));
    return QStringLiteral("<path class=\"mark\" d=\"%1\" stroke=\"%2\" stroke-width=\"%3\" fill=\"none\"/>")
        .arg(d, markColor(color), mark == TChartMark::Stripes ? QStringLiteral("1.5") : n1(std::max(2.0, h / 3)));
}

const char *markName(TChartMark mark)
{
    return mark == TChartMark::Stripes ? "stripes" : mark == TChartMark::Band ? "band" : "none";
}

} // namespace

TChartSeries ChartSeries(const QString &name, int index)
{
    // The colour changes with each index and the mark after a round of eight, so 24 looks come
    // before the first repeats. Index 9 is the second colour with stripes, 24 looks like 0 again,
    // and a negative index counts as 0.
    const int i = std::max(0, index) % int(3 * SeriesColors.size());
    return {name, QString::fromLatin1(SeriesColors[size_t(i) % SeriesColors.size()]),
            std::array{TChartMark::None, TChartMark::Stripes, TChartMark::Band}[size_t(i) / SeriesColors.size()]};
}

QString ScaleColor(double t)
{
    // Viridis from its yellow end to its purple one: light is little, dark is much.
    static const std::array<std::array<int, 3>, 11> stops = {{{253, 231, 37}, {189, 223, 38}, {122, 209, 81},
                                                              {68, 191, 112}, {34, 168, 132}, {33, 145, 140},
                                                              {42, 120, 142}, {53, 95, 141}, {65, 68, 135},
                                                              {72, 36, 117}, {68, 1, 84}}};
    // Places t between two of the eleven stops and mixes them by the fraction: 0.25 becomes 2.5,
    // halfway from stop 2 to stop 3, which gives #5fc861.
    t = std::clamp(t, 0.0, 1.0) * 10;
    // At t = 1 the cap of 9 keeps i + 1 inside the table; f is then 1 and the last stop comes out
    // unmixed.
    const int i = std::min(9, int(t));
    const double f = t - i;
    QString out = QStringLiteral("#");
    for (int k = 0; k < 3; ++k)
        out += QStringLiteral("%1").arg(int(std::lround(stops[i][k] + (stops[i + 1][k] - stops[i][k]) * f)), 2, 16,
                                        QLatin1Char('0'));
    return out;
}

const TChartArea *TChart::AreaAt(QPointF point) const
{
    // The first match wins and a rectangle's edge counts as inside, so a point on the border of
    // two goes to the earlier one. The pointer leads into Areas and holds as long as that list is
    // not changed.
    for (const TChartArea &a : Areas)
        if (a.Rect.contains(point))
            return &a;
    return nullptr;
}

TChart DrawBarChart(const TBarChart &c)
{
    // Without series of its own the chart gets one, named after the value. With a single series
    // there is no legend, and Colors may give each row its own colour.
    const QList<TChartSeries> series =
        c.Series.isEmpty() ? QList<TChartSeries>{ChartSeries(c.ValueName, 0)} : c.Series;
    const int per = int(series.size());
    const int barHeight = per == 1 ? 16 : 12;
    // Three series take 3 * 12 + 8 = 44 pixels per row; the 8 is the gap between rows.
    const int groupHeight = per * barHeight + 8;
    // The legend's entries in lines as wide as the chart; a long name is cut.
    QList<QPointF> legendAt;
    QStringList legendNames;
    double lx = 8, ly = TitleHeight + 2;
    for (const TChartSeries &ser : series) {
        const QString name = fitted(ser.Name, MaxLabel);
        const double w = 16 + textWidth(name) + 16;
        // An entry that would pass the right margin starts a new line, unless it is the first on
        // its line: moving that one would just leave an empty line.
        if (lx > 8 && lx + w > Width - 8) {
            lx = 8;
            ly += 18;
        }
        legendAt.append({lx, ly});
        legendNames.append(name);
        lx += w;
    }
    const int legendHeight = per > 1 ? int(ly - TitleHeight) + 20 : 0;
    double labelWidth = 0;
    for (const QString &l : c.Labels)
        labelWidth = std::max(labelWidth, textWidth(l));
    const int labelColumn = int(std::ceil(std::min<double>(MaxLabel, labelWidth))) + 16;
    // Starting both at 0 keeps zero on the scale, where the bars begin, whatever the values are.
    double lo = 0, hi = 0;
    for (const auto &row : c.Values)
        for (const auto &v : row)
            if (v) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
    // With all values zero or missing the span would be 0, which neither niceStep nor the division
    // in x can take.
    if (hi - lo <= 0)
        hi = 1;
    // Widens the scale to whole steps: values from -3 to 37 span 40, the step is 10, and the scale
    // runs from -10 to 40. Both ends are multiples of the step, so zero falls on a grid line.
    const double step = niceStep(hi - lo);
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    const int valueColumn = 56;
    // A negative bar's number goes left of its end: room for it before the plot.
    const int plotLeft = labelColumn + (lo < 0 ? valueColumn : 0);
    // The column kept free on the right holds the number behind the longest bar.
    const int plotWidth = Width - plotLeft - valueColumn;
    const int plotTop = TitleHeight + legendHeight + 18;
    const int plotHeight = int(c.Labels.size()) * groupHeight;
    const int height = plotTop + plotHeight + 28;

    const auto x = [&](double v) { return plotLeft + (v - lo) / (hi - lo) * plotWidth; };

    TChart chart{c.Name, c.Title, QString(), QSizeF(Width, height), {}};
    QString &s = chart.Svg;
    s = svgStart(c.Name, c.Title, c.Description, Width, height);
    if (per > 1) {
        s += QStringLiteral("<g class=\"legend\">\n");
        for (int k = 0; k < per; ++k) {
            const TChartSeries &ser = series[k];
            const QPointF at = legendAt[k];
            s += QStringLiteral("<g><title>%1</title><rect x=\"%2\" y=\"%3\" width=\"12\" height=\"12\" "
                                "fill=\"%4\" data-mark=\"%5\"/>")
                     .arg(xml(ser.Name), n1(at.x()), n1(at.y()), xml(ser.Color), QLatin1String(markName(ser.Mark)));
            s += marks(ser.Mark, ser.Color, at.x(), at.y(), 12, 12);
            s += QStringLiteral("<text x=\"%1\" y=\"%2\" fill=\"#222222\">%3</text></g>\n")
                     .arg(n1(at.x() + 16), n1(at.y() + 10), xml(legendNames[k]));
        }
        s += QStringLiteral("</g>\n");
    }
    // The scale: grid lines with their numbers above and below the bars.
    s += QStringLiteral("<g class=\"axis\" fill=\"#555555\" text-anchor=\"middle\">\n");
    // Adding step again and again gathers rounding errors, so the limit lies half a step past hi;
    // with hi itself the last line could be lost.
    for (double t = lo; t <= hi + step / 2; t += step) {
        const QString tx = n1(x(t));
        // Twelve digits round such errors away: 0.30000000000000004 is labelled 0.3.
        const QString label = QString::number(t, 'g', 12);
        s += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"%4\" stroke-width=\"1\"/>"
                            "<text x=\"%1\" y=\"%5\">%6</text><text x=\"%1\" y=\"%7\">%6</text>\n")
                 .arg(tx)
                 .arg(plotTop - 4)
                 .arg(plotTop + plotHeight)
                 .arg(std::abs(t) < step / 2 ? QStringLiteral("#888888") : QStringLiteral("#e2e2e2"))
                 .arg(plotTop - 8)
                 .arg(label)
                 .arg(plotTop + plotHeight + 16);
    }
    s += QStringLiteral("</g>\n<text x=\"%1\" y=\"%2\" fill=\"#555555\" text-anchor=\"middle\">%3</text>\n")
             .arg(n1(plotLeft + plotWidth / 2.0))
             .arg(height - 2)
             .arg(xml(c.ValueName));

    const double zero = x(std::clamp(0.0, lo, hi));
    for (int i = 0; i < c.Labels.size(); ++i) {
        const int top = plotTop + i * groupHeight + 4;
        const QString label = xml(c.Labels[i]);
        // The whole name shows on pointing at the group: a title inside the text
        // would be drawn as text by some renderers.
        s += QStringLiteral("<g class=\"category\" data-row=\"%1\" data-label=\"%2\"><title>%2</title>\n<text x=\"%3\" "
                            "y=\"%4\" text-anchor=\"end\" fill=\"#222222\">%5</text>\n")
                 .arg(i)
                 .arg(label)
                 .arg(labelColumn - 8)
                 .arg(top + per * barHeight / 2 + 4)
                 .arg(xml(fitted(c.Labels[i], MaxLabel)));
        for (int k = 0; k < per; ++k) {
            // value() gives an empty optional past the end of a list, so a short or missing row
            // counts as undefined instead of being read out of range.
            const std::optional<double> v = c.Values.value(i).value(k);
            const QString text = valueText(v, c.Decimals);
            const QString color = per == 1 && i < c.Colors.size() ? c.Colors[i] : series[k].Color;
            // An undefined value ends at zero: its bar has no width, its data-value is empty, and
            // a dash stands in place of the number.
            const double end = v ? x(*v) : zero;
            const double left = std::min(zero, end), w = std::abs(end - zero);
            const int y = top + k * barHeight;
            s += QStringLiteral("<rect class=\"bar\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"%5\" "
                                "stroke=\"#333333\" stroke-width=\"0.5\" data-row=\"%6\" data-col=\"%7\" "
                                "data-series=\"%8\" data-value=\"%9\"><title>")
                     .arg(n1(left))
                     .arg(y)
                     .arg(n1(w))
                     .arg(barHeight - 2)
                     .arg(xml(color))
                     .arg(i)
                     .arg(k)
                     .arg(xml(series[k].Name), text);
            s += label + QLatin1String(", ") + xml(series[k].Name) + QLatin1String(": ")
                 + (v ? text : QStringLiteral("undefined")) + QLatin1String("</title></rect>");
            s += marks(series[k].Mark, color, left, y, w, barHeight - 2);
            // The number stands 4 past the bar's end; for a negative value that is to the left,
            // right-aligned, in the room plotLeft set aside.
            const bool negative = v && *v < 0;
            s += QStringLiteral("<text x=\"%1\" y=\"%2\" fill=\"#222222\"%4>%3</text>\n")
                     .arg(n1(negative ? end - 4 : std::max(zero, end) + 4))
                     .arg(y + barHeight - 4)
                     .arg(v ? text : QStringLiteral("\u2013"),
                          negative ? QStringLiteral(" text-anchor=\"end\"") : QString());
            // The area spans the whole plot, not just the bar, so a short, zero or undefined bar
            // can be pointed at too.
            chart.Areas.append({QRectF(plotLeft, y, plotWidth, barHeight), i, k});
        }
        s += QStringLiteral("</g>\n");
    }
    s += QStringLiteral("</svg>");
    return chart;
}

TChart DrawHeatMap(const THeatMap &m)
{
    const int rows = int(m.Rows.size()), cols = int(m.Columns.size());
    // Cells as large as fit the width, at most 28 and at least 4 pixels.
    double labelWidth = 0;
    for (const QString &l : m.Rows)
        labelWidth = std::max(labelWidth, textWidth(l));
    const int labelColumn = int(std::ceil(std::min<double>(MaxLabel, labelWidth))) + 12;
    // With a label column of 112 and 30 columns this is 632 / 30 = 21. With 400 columns the
    // quotient 1 is raised to 4 and the picture grows to 1728 instead. No columns gives 28, which
    // avoids a division by zero.
    const int cell = std::clamp(cols ? (Width - labelColumn - 16) / cols : 28, 4, 28);
    const bool named = cell >= 14; // room for a name per column and per row
    double headWidth = 0;
    if (named)
        for (const QString &l : m.Columns)
            headWidth = std::max(headWidth, textWidth(l));
    const int head = named ? int(std::ceil(std::min<double>(MaxLabel / 2.0, headWidth))) + 12 : 20;
    const int left = labelColumn, top = TitleHeight + head + 8;
    const int width = std::max(Width, left + cols * cell + 16);
    const int legendTop = top + rows * cell + 16;
    const int height = legendTop + 44;
    // A diagonal that is not shown as counts is left out, since a high value there would push the
    // other cells towards the light end.
    int maxValue = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!(m.NoDiagonal && r == c))
                maxValue = std::max(maxValue, m.Values.value(r).value(c));
    // Count 1 maps to 0 and the largest to 1: with a largest of 5, a 3 gives 0.5. When nothing is
    // above 1 the divisor would be 0, so the dark end is used. darkOf takes the same fraction to
    // choose between white and black digits.
    const auto colorOf = [&](int v) { return ScaleColor(maxValue > 1 ? double(v - 1) / (maxValue - 1) : 1.0); };
    const auto darkOf = [&](int v) { return maxValue > 1 ? double(v - 1) / (maxValue - 1) > 0.45 : true; };

    TChart chart{m.Name, m.Title, QString(), QSizeF(width, height), {}};
    QString &s = chart.Svg;
    s.reserve(4096 + qsizetype(rows) * cols * 8);
    s = svgStart(m.Name, m.Title, m.Description, width, height);
    // The grid behind the cells: every cell without a rectangle of its own is 0.
    s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#f4f4f4\" stroke=\"#dddddd\"/>\n")
             .arg(left)
             .arg(top)
             .arg(cols * cell)
             .arg(rows * cell);
    // Column heads: names turned upwards, or every few columns' number when cells are small.
    const int every = named ? 1 : std::max(1, int(std::ceil(24.0 / cell)));
    s += QStringLiteral("<g class=\"columns\" fill=\"#222222\">\n");
    // Cells of 10 pixels give 24 / 10 rounded up = 3, so columns 1, 4, 7 and so on are numbered;
    // the row labels are thinned out by the same number.
    for (int c = 0; c < cols; c += every) {
        // Turned by -90 degrees, letters rise to the left of their baseline, so it is moved 4 to
        // the right to centre them on the column.
        const QString cx = n1(left + c * cell + cell / 2.0 + 4);
        if (named)
            s += QStringLiteral("<g data-col=\"%3\"><title>%4</title><text x=\"%1\" y=\"%2\" "
                                "transform=\"rotate(-90 %1 %2)\">%5</text></g>\n")
                     .arg(cx)
                     .arg(top - 6)
                     .arg(c)
                     .arg(xml(m.Columns[c]), xml(fitted(m.Columns[c], MaxLabel / 2.0)));
        else
            s += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\" font-size=\"9\">%3</text>\n")
                     .arg(n1(left + c * cell + cell / 2.0))
                     .arg(top - 6)
                     .arg(c + 1);
    }
    s += QStringLiteral("</g>\n");
    const bool valuesShown = cell >= 20;
    const QString size = QString::number(cell);
    QStringList columnNames;
    for (const QString &name : m.Columns)
        columnNames.append(xml(name));
    // One colour per count, worked out once and looked up in the cell loop; entry 0 stays empty,
    // as a count of 0 draws no cell.
    std::vector<QString> colors(size_t(maxValue) + 1);
    for (int v = 1; v <= maxValue; ++v)
        colors[size_t(v)] = colorOf(v);
    for (int r = 0; r < rows; ++r) {
        const int y = top + r * cell;
        const QString rowText = QString::number(r), rowName = xml(m.Rows[r]);
        s += QStringLiteral("<g class=\"row\" data-row=\"%1\" data-label=\"%2\">").arg(r).arg(xml(m.Rows[r]));
        if (named || r % every == 0)
            s += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" font-size=\"%3\" fill=\"#222222\">"
                                "%4</text>")
                     .arg(left - 6)
                     .arg(n1(y + cell / 2.0 + (named ? 4 : 3)))
                     .arg(named ? FontPx : 9)
                     .arg(xml(fitted(named ? m.Rows[r] : QString::number(r + 1) + u' ' + m.Rows[r], MaxLabel)));
        s += u'\n';
        const QList<int> values = m.Values.value(r);
        for (int c = 0; c < cols; ++c) {
            const int x = left + c * cell;
            // This cell gets no count, link or area, so AreaAt finds nothing there.
            if (m.NoDiagonal && r == c) {
                s += QStringLiteral("<rect class=\"self\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" "
                                    "fill=\"#cccccc\"/>\n")
                         .arg(x)
                         .arg(y)
                         .arg(cell);
                continue;
            }
            const int v = values.value(c);
            // The grid's background stands for 0, so such a cell adds neither markup nor an area,
            // and a sparse map stays small. A short or missing row reads as zeros and ends here
            // too.
            if (v == 0)
                continue;
            const QString link = m.Link ? m.Link(r, c) : QString();
            if (!link.isEmpty())
                s += QLatin1String("<a href=\"") + xml(link) + QLatin1String("\">");
            // Appended piece by piece: a study's map has a cell per document and code.
            const QString count = QString::number(v);
            s += QLatin1String("<rect class=\"cell\" x=\"") + QString::number(x) + QLatin1String("\" y=\"")
                 + QString::number(y) + QLatin1String("\" width=\"") + size + QLatin1String("\" height=\"") + size
                 + QLatin1String("\" fill=\"") + (v <= maxValue && v > 0 ? colors[size_t(v)] : colorOf(v)) + QLatin1String("\" data-row=\"") + rowText
                 + QLatin1String("\" data-col=\"") + QString::number(c) + QLatin1String("\" data-value=\"") + count
                 + QLatin1String("\"><title>") + rowName + QLatin1String(" \u00D7 ") + columnNames[c]
                 + QLatin1String(": ") + count + QLatin1String("</title></rect>");
            if (valuesShown)
                s += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"middle\" font-size=\"10\" fill=\"%3\">%4"
                                    "</text>")
                         .arg(n1(x + cell / 2.0))
                         .arg(n1(y + cell / 2.0 + 3.5))
                         .arg(darkOf(v) ? QStringLiteral("#ffffff") : QStringLiteral("#000000"))
                         .arg(v);
            if (!link.isEmpty())
                s += QLatin1String("</a>");
            s += u'\n';
            chart.Areas.append({QRectF(x, y, cell, cell), r, c});
        }
        s += QStringLiteral("</g>\n");
    }
    // The scale: blank for 0, then light to dark from 1 to the largest count.
    s += QStringLiteral("<g class=\"scale\" fill=\"#222222\">\n<rect x=\"%1\" y=\"%2\" width=\"16\" height=\"12\" "
                        "fill=\"#f4f4f4\" stroke=\"#dddddd\"/><text x=\"%3\" y=\"%4\">0</text>\n")
             .arg(left)
             .arg(legendTop)
             .arg(left + 20)
             .arg(legendTop + 10);
    const int scaleLeft = left + 44;
    // Ten samples from 0 to 1: with a largest count above 1, the first has the colour of count 1
    // and the last that of the largest.
    for (int i = 0; i < 10; ++i)
        s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"16\" height=\"12\" fill=\"%3\"/>")
                 .arg(scaleLeft + i * 16)
                 .arg(legendTop)
                 .arg(ScaleColor(i / 9.0));
    s += QStringLiteral("\n<text x=\"%1\" y=\"%2\">%3</text><text x=\"%4\" y=\"%2\" text-anchor=\"end\">%5</text>\n"
                        "<text x=\"%1\" y=\"%6\" fill=\"#555555\">%7</text>\n")
             .arg(scaleLeft)
             .arg(legendTop + 26)
             .arg(maxValue > 0 ? 1 : 0)
             .arg(scaleLeft + 160)
             .arg(maxValue)
             .arg(legendTop + 40)
             .arg(xml(m.ValueName + QStringLiteral(" per ") + m.RowName.toLower() + QStringLiteral(" and ")
                      + m.ColumnName.toLower()));
    // The grey of a code against itself is told apart from the blank of 0.
    if (m.NoDiagonal)
        s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"16\" height=\"12\" fill=\"#cccccc\"/>"
                            "<text x=\"%3\" y=\"%4\">the code itself</text>\n")
                 .arg(scaleLeft + 180)
                 .arg(legendTop)
                 .arg(scaleLeft + 200)
                 .arg(legendTop + 10);
    s += QStringLiteral("</g>\n</svg>");
    return chart;
}

QString ChartsHtml(const QList<TChart> &charts)
{
    QString html;
    // The SVG goes in without an XML declaration, which has no place in the middle of a page;
    // ChartFile adds one for a file of its own.
    for (const TChart &c : charts)
        html += QLatin1String("<figure class=\"chart\">\n") + c.Svg + QLatin1String("\n<figcaption>")
                + xml(c.Title) + QLatin1String("</figcaption>\n</figure>\n");
    return html;
}

QByteArray ChartFile(const TChart &chart)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + chart.Svg.toUtf8() + '\n';
}

QStringList WriteChartFiles(const QList<TChart> &charts, const QString &reportPath)
{
    const QFileInfo report(reportPath);
    QStringList paths;
    for (const TChart &c : charts) {
        // For "study.html" the chart named "segments" goes to "study-segments.svg" in the same
        // folder. Just the last suffix is dropped, so "a.b.html" keeps "a.b". Two charts with one
        // name would get the same path.
        const QString path = report.dir().filePath(report.completeBaseName() + u'-' + c.Name + QLatin1String(".svg"));
        WriteWholeFile(path, ChartFile(c));
        paths.append(path);
    }
    return paths;
}

void WriteChartPng(const TChart &chart, const QString &path, int width)
{
    QSvgRenderer renderer(chart.Svg.toUtf8());
    // The height follows the chart's proportions: 760 by 300 drawn 1520 wide is 600 high. Below,
    // max keeps a very flat chart from rounding to 0, which would give a null image.
    const int height = int(std::lround(width * chart.Size.height() / chart.Size.width()));
    QImage image(width, std::max(1, height), QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    {
        // The painter must be done with the image before it is saved; the end of this block sees
        // to it.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    QByteArray png;
    {
        // The PNG is made in memory first, so a failure to encode it throws before path is
        // written.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            throw EFileError(QStringLiteral("The image \"%1\" could not be made").arg(path));
    }
    WriteWholeFile(path, png);
}

QList<TChart> StatisticsCharts(const TStatArray &stats)
{
    TBarChart segments{QStringLiteral("segments"), QStringLiteral("Segments per code"),
                       QString(), QStringLiteral("Segments"), {}, {}, {}, {}, 0};
    // Copied before any row is added, so the two charts share their settings but not their values.
    TBarChart characters = segments;
    characters.Name = QStringLiteral("characters");
    characters.Title = QStringLiteral("Characters coded per code");
    characters.ValueName = QStringLiteral("Characters");
    for (const TStatInfo &s : stats) {
        const QString name = FromAnsi(s.Name);
        const QString color = u'#' + FromAnsi(s.ColorHex);
        qint64 chars = 0;
        // Counts code points, not UTF-16 units, and multiplies by Count: the text "ab" with Count
        // 3 adds 6.
        for (const TFreqEntry &e : s.Entries)
            chars += qint64(e.Text.toUcs4().size()) * e.Count;
        // Labels, colours and values must grow together, since describe and DrawBarChart match
        // them by index.
        for (TBarChart *c : {&segments, &characters}) {
            c->Labels.append(name);
            c->Colors.append(color);
        }
        segments.Values.append(QList<std::optional<double>>{double(s.SegmentCount)});
        characters.Values.append(QList<std::optional<double>>{double(chars)});
    }
    // Spells the bars out in words for the SVG's desc element. It reads the finished rows, so it
    // has to run after the loop above and before the charts are drawn.
    const auto describe = [&](const TBarChart &c, const QString &what) {
        QStringList parts;
        for (int i = 0; i < c.Labels.size(); ++i)
            parts.append(c.Labels[i] + QLatin1String(": ") + valueText(c.Values[i][0], 0));
        return QStringLiteral("Horizontal bars, one per code in the code list's order, each in its code's colour, "
                              "its length the code's %1. ")
                   .arg(what)
            + parts.join(QLatin1String("; ")) + u'.';
    };
    segments.Description = describe(segments, QStringLiteral("number of coded segments"));
    characters.Description = describe(characters, QStringLiteral("number of characters in its segments"));
    return {DrawBarChart(segments), DrawBarChart(characters)};
}
