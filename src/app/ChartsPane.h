#pragma once
// The charts of the last Statistics (or study) run beside the document: one chart
// at a time, chosen from a list, drawn from the report's own SVG; activating a bar
// or a cell hands its place to whoever showed the charts. Each chart can be saved
// as SVG or, for slides, as PNG at a chosen width.
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

#include "stats/Charts.h"

class QComboBox;
class QDockWidget;
class QLabel;
class QMainWindow;
class QScrollArea;
class QSpinBox;
class QSvgWidget;
class TFileDialog;

// The chart's name, the bar's category or the cell's row, the series or column.
using TChartActivation = std::function<void(const QString &chart, int row, int column)>;

class TChartsPane : public QWidget {
    Q_OBJECT
public:
    explicit TChartsPane(QWidget *parent = nullptr);
    ~TChartsPane() override;

    // The charts to show; the one shown before stays chosen when it is among them.
    void SetCharts(const QList<TChart> &charts, TChartActivation activate = {});
    const QList<TChart> &Charts() const { return charts; }
    int Current() const;
    void SetCurrent(int index);
    QSvgWidget *View() const { return view; }
    // Activates the bar or cell at point of the view (its own coordinates).
    bool ActivateAt(QPointF point);
    // Saves the chart shown to path, as SVG or as PNG PngWidth() pixels wide.
    void SaveSvg(const QString &path) const;
    void SavePng(const QString &path) const;
    int PngWidth() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(int index);
    void fit(); // the chart's size for the pane's width
    void saveAs(bool png);

    QList<TChart> charts;
    TChartActivation activate;
    QComboBox *chooser;
    QScrollArea *scroll;
    QSvgWidget *view;
    QSpinBox *pngWidth;
    QLabel *empty;
    std::unique_ptr<TFileDialog> saveDialog;
};

// The Charts dock of window around pane, hidden at first; its toggle "Charts"
// (Shift+F9) works anywhere in the window.
QDockWidget *AddChartsDock(QMainWindow &window, TChartsPane *pane);
