/*
 * Shows one chart of a list at a time and lets it be clicked, resized and saved. SetCharts fills
 * the chooser and calls show, which loads the SVG and has fit size the view; choosing another
 * entry takes the same path. A click comes in through the event filter, is scaled back to the
 * chart's own coordinates and, if it falls on an area, goes to the activation callback. The
 * chooser's index is also the index into charts, so both must be filled together and in the same
 * order.
 */
#include "app/ChartsPane.h"

#include <algorithm>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "app/Docks.h"
#include "formats/TextFile.h"
#include "platform/Messages.h"

namespace {

// Draws the chart once into an image of its size and paints from that, so that
// scrolling a large heat map does not draw every cell again at each step.
class TChartView : public QSvgWidget {
public:
    TChartView()
    {
        // Loading another chart makes the renderer ask for a repaint. The image must be dropped
        // then, since paintEvent compares only its size and would go on showing the old chart.
        connect(renderer(), &QSvgRenderer::repaintNeeded, this, [this] { drawn = QPixmap(); });
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The image is kept in device pixels: a view of 600 by 400 at a ratio of 1.5 needs 900 by
        // 600. A new size or ratio makes the comparison below fail, and the chart is drawn again.
        const qreal ratio = devicePixelRatioF();
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // A very large chart is drawn straight away rather than held as an image.
        if (qint64(pixels.width()) * pixels.height() > MaxPixels)
            return QSvgWidget::paintEvent(event);
        if (drawn.size() != pixels) {
            drawn = QPixmap(pixels);
            drawn.setDevicePixelRatio(ratio);
            drawn.fill(Qt::white);
            QPainter painter(&drawn);
            renderer()->render(&painter, QRectF(QPointF(0, 0), QSizeF(size())));
        }
        QPainter painter(this);
        // The target is in widget units, the source in the image's own pixels: at a ratio of 2, a
        // strip 50 high from y 100 is read 100 high from y 200.
        painter.drawPixmap(event->rect(), drawn,
                           QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio));
    }

private:
    // An image of 4096 by 4096 is exactly at the limit and is still held.
    static constexpr qint64 MaxPixels = 16 * 1024 * 1024;
    QPixmap drawn;
};

} // namespace

TChartsPane::TChartsPane(QWidget *parent)
    : QWidget(parent), chooser(new QComboBox), scroll(new QScrollArea), view(new TChartView), pngWidth(new QSpinBox),
      empty(new QLabel(QStringLiteral("Run Statistics: its charts show here.")))
{
    chooser->setObjectName(QStringLiteral("chartChooser"));
    chooser->setAccessibleName(QStringLiteral("Chart"));
    view->setObjectName(QStringLiteral("chartView"));
    view->installEventFilter(this);
    view->setCursor(Qt::PointingHandCursor);
    scroll->setWidget(view);
    scroll->viewport()->installEventFilter(this);
    scroll->setBackgroundRole(QPalette::Base);
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    pngWidth->setObjectName(QStringLiteral("pngWidth"));
    pngWidth->setRange(200, 8000);
    pngWidth->setSingleStep(100);
    pngWidth->setValue(1920);
    pngWidth->setSuffix(QStringLiteral(" px"));
    pngWidth->setAccessibleName(QStringLiteral("PNG width"));
    auto *svgButton = new QPushButton(QStringLiteral("Save SVG\u2026"));
    svgButton->setObjectName(QStringLiteral("btnSaveSvg"));
    auto *pngButton = new QPushButton(QStringLiteral("Save PNG\u2026"));
    pngButton->setObjectName(QStringLiteral("btnSavePng"));
    auto *tools = new QHBoxLayout;
    tools->addWidget(chooser, 1);
    tools->addWidget(svgButton);
    tools->addWidget(pngButton);
    tools->addWidget(pngWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(tools);
    layout->addWidget(empty, 1);
    layout->addWidget(scroll, 1);
    scroll->hide();
    connect(chooser, &QComboBox::currentIndexChanged, this, [this](int i) { show(i); });
    connect(svgButton, &QPushButton::clicked, this, [this] { RunCommand([&] { saveAs(false); }); });
    connect(pngButton, &QPushButton::clicked, this, [this] { RunCommand([&] { saveAs(true); }); });
}

TChartsPane::~TChartsPane() = default;

void TChartsPane::SetCharts(const QList<TChart> &list, TChartActivation action)
{
    // Remembered by name, before charts is replaced, since the same chart may have another index
    // in the new list.
    const QString shown = Current() >= 0 ? charts[Current()].Name : QString();
    charts = list;
    activate = std::move(action);
    // Filling the chooser would otherwise report index changes and load charts in passing; the
    // direct call to show at the end takes their place.
    const QSignalBlocker block(chooser);
    chooser->clear();
    int keep = 0;
    for (int i = 0; i < charts.size(); ++i) {
        chooser->addItem(charts[i].Title);
        if (charts[i].Name == shown)
            keep = i;
    }
    chooser->setCurrentIndex(charts.isEmpty() ? -1 : keep);
    show(chooser->currentIndex());
}

int TChartsPane::Current() const { return charts.isEmpty() ? -1 : chooser->currentIndex(); }

void TChartsPane::SetCurrent(int index) { chooser->setCurrentIndex(index); }

// An index outside the list, such as the -1 of an empty chooser, brings up the hint instead of the
// chart.
void TChartsPane::show(int index)
{
    const bool any = index >= 0 && index < charts.size();
    empty->setVisible(!any);
    scroll->setVisible(any);
    if (!any)
        return;
    const TChart &c = charts[index];
    view->load(c.Svg.toUtf8());
    fit();
    view->setToolTip(QString());
    view->setAccessibleName(c.Title);
}

bool TChartsPane::ActivateAt(QPointF point)
{
    const int i = Current();
    if (i < 0 || !activate)
        return false;
    const TChart &c = charts[i];
    // From view to chart: in a view 900 wide that shows a chart 600 wide, x 450 becomes 300. The
    // lower bound of 1 keeps a view without width or height from dividing by zero.
    const QPointF at(point.x() * c.Size.width() / std::max(1, view->width()),
                     point.y() * c.Size.height() / std::max(1, view->height()));
    const TChartArea *area = c.AreaAt(at);
    if (!area)
        return false;
    activate(c.Name, area->Row, area->Column);
    return true;
}

bool TChartsPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == scroll->viewport() && event->type() == QEvent::Resize)
        fit();
    if (watched == view && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton)
            RunCommand([&] { ActivateAt(mouse->position()); });
    }
    // The event is passed on even after a click was used here, so the view still receives it.
    return QWidget::eventFilter(watched, event);
}

void TChartsPane::fit()
{
    const int i = Current();
    if (i < 0)
        return;
    // As wide as the pane, but never so small that the charts' 12 px text falls
    // below 10 px, where it stops reading; a narrower pane scrolls instead.
    constexpr double readable = 10.0 / 12.0;
    const QSizeF size = charts[i].Size;
    // A chart 600 wide in a viewport of 450 would need 0.75, is held at 0.833 and so becomes 500
    // wide and scrolls. In a viewport of 1200 it stops at 1.5, 900 wide.
    const double scale = std::clamp(scroll->viewport()->width() / size.width(), readable, 1.5);
    view->setFixedSize((size * scale).toSize());
}

int TChartsPane::PngWidth() const { return pngWidth->value(); }

// With no chart shown, nothing is written and nothing is reported; SavePng does the same.
void TChartsPane::SaveSvg(const QString &path) const
{
    if (Current() >= 0)
        WriteWholeFile(path, ChartFile(charts[Current()]));
}

void TChartsPane::SavePng(const QString &path) const
{
    if (Current() >= 0)
        WriteChartPng(charts[Current()], path, PngWidth());
}

void TChartsPane::saveAs(bool png)
{
    if (Current() < 0)
        return;
    // Made at the first save and kept for the later ones; what differs between SVG and PNG is
    // therefore set again each time.
    if (!saveDialog) {
        saveDialog = std::make_unique<TFileDialog>(this, TFileDialog::Save);
        saveDialog->ConfirmOverwrite = true;
    }
    TFileDialog &d = *saveDialog;
    d.Title = png ? QStringLiteral("Save the chart as PNG") : QStringLiteral("Save the chart as SVG");
    d.Filter = png ? QStringLiteral("PNG images (*.png)|*.png") : QStringLiteral("SVG drawings (*.svg)|*.svg");
    d.Extension = png ? QStringLiteral(".png") : QStringLiteral(".svg");
    d.ProposedName = charts[Current()].Name + d.Extension;
    if (!d.Execute())
        return;
    png ? SavePng(d.FileName) : SaveSvg(d.FileName);
}

QDockWidget *AddChartsDock(QMainWindow &window, TChartsPane *pane)
{
    pane->setObjectName(QStringLiteral("chartsPane"));
    return AddPaneDock(window, pane, QStringLiteral("Charts"), QStringLiteral("dockCharts"), QStringLiteral("actCharts"),
                       QKeySequence(Qt::SHIFT | Qt::Key_F9));
}
