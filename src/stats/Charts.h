#pragma once
// Figures of the counts as SVG: bars and heat maps, written the same byte for byte
// for the same input so that a figure in a paper can be made again. Each bar and
// cell carries its number (data-value) and its place (data-row, data-col); every
// chart has a title and a description for screen readers. No script, no links
// outside the report's folder, fonts that show Chinese.
#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "stats/Statistics.h"

// How a series' bars are marked over their colour, so that more series than
// colours still tell apart.
enum class TChartMark { None, Stripes, Band };

struct TChartSeries {
    QString Name;
    QString Color; // "#RRGGBB"
    TChartMark Mark = TChartMark::None;
};

// The index-th series of a chart: Okabe and Ito's eight colours, told apart with
// any common colour-vision deficiency, plain, then striped, then with a band
// across; only the twenty-fifth series looks like the first.
TChartSeries ChartSeries(const QString &name, int index);

// Horizontal bars, one group per category (a code), one bar per series.
struct TBarChart {
    QString Name; // short, for ids and file names: "segments"
    QString Title;
    QString Description;
    QString ValueName; // what the numbers count: "Segments"
    QStringList Labels;
    QStringList Colors;         // per category, with a single series (empty: the series' colour)
    QList<TChartSeries> Series; // empty: one series named ValueName
    QList<QList<std::optional<double>>> Values; // [category][series]; none: undefined
    int Decimals = 0;
};

// A table of counts as coloured cells: a sequential scale readable with the common
// colour-vision deficiencies, 0 left blank.
struct THeatMap {
    QString Name;
    QString Title;
    QString Description;
    QString RowName;    // "Document"
    QString ColumnName; // "Code"
    QString ValueName;  // "Segments"
    QStringList Rows;
    QStringList Columns;
    QList<QList<int>> Values; // [row][column]
    bool NoDiagonal = false;  // a code against itself has no value
    // Where a cell leads (relative to the report), or empty for none.
    std::function<QString(int row, int column)> Link;
};

// Where a bar or cell lies in the chart's own coordinates.
struct TChartArea {
    QRectF Rect;
    int Row = -1;    // the category or the heat map's row
    int Column = -1; // the series or the heat map's column
};

struct TChart {
    QString Name;
    QString Title;
    QString Svg; // the <svg> element, as it goes inline into HTML
    QSizeF Size;
    QList<TChartArea> Areas;
    // The bar or cell at point (chart coordinates), or nullptr.
    const TChartArea *AreaAt(QPointF point) const;
};

TChart DrawBarChart(const TBarChart &chart);
TChart DrawHeatMap(const THeatMap &map);

// The sequential scale at t in [0, 1], light to dark: viridis, which keeps its
// order in lightness for readers with red-green or blue-yellow deficiencies.
QString ScaleColor(double t);

// The charts inline for a report: each in a figure with its title as caption.
QString ChartsHtml(const QList<TChart> &charts);
// A chart as a file of its own (UTF-8, with the XML declaration).
QByteArray ChartFile(const TChart &chart);
// The files beside a report: its name without extension, "-", the chart's name,
// ".svg". Throws EFileError when one cannot be written.
QStringList WriteChartFiles(const QList<TChart> &charts, const QString &reportPath);
// The chart as a PNG image width pixels wide, white behind it. Throws EFileError
// when it cannot be written.
void WriteChartPng(const TChart &chart, const QString &path, int width);

// The Statistics report's charts: segments and characters per code, in the
// codes' colours.
QList<TChart> StatisticsCharts(const TStatArray &stats);
