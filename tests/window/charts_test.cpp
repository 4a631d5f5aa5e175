// The Charts dock in the real window: Statistics fills it, a bar opens the segments
// pane filtered to its code, a run again brings the new numbers.
#include <QDockWidget>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "Child.h"
#include "WindowFixture.h"
#include "app/ChartsPane.h"
#include "app/SegmentsPane.h"
#include "editor/RichEdit.h"

namespace {

// The codes of the rows the segments pane shows.
QList<int> shownCodes(TSegmentsPane &pane)
{
    QList<int> codes;
    for (int r = 0; r < pane.Model()->rowCount(); ++r)
        codes.append(pane.Model()->index(r, 0).data(TSegmentsModel::CodeRole).toInt());
    return codes;
}

// The form with doc open and codes loaded, the report's template beside it.
void openCoded(TForm1 &form, const ScratchDir &dir, const QByteArray &doc, const QByteArray &codes)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir.path("result.tpl"));
    WriteBytes(dir.path("doc.txt"), doc);
    WriteBytes(dir.path("codes.ini"), codes);
    form.OpenDocumentFile(dir.path("doc.txt"));
    form.LoadCodeListFile(dir.path("codes.ini"));
}

} // namespace

TEST_F(WindowTest, StatisticsChartsInTheDockOpenTheSegmentsOfABar)
{
    // A separator between the codes: the second bar is the list's third entry.
    openCoded(*form, dir, "<a>x</a> <b>y</b> and <b>z</b>\n",
              "[A]\nbegin=<a>\nend=</a>\n[-]\n[B]\nbegin=<b>\nend=</b>\ncolor=FF0000\n");
    Opened viewer;
    QStringList messages;
    throughDialogs([&] { form->btnStatClick(); }, {}, &messages);
    ASSERT_EQ(messages.size(), 1);

    TChartsPane &charts = form->ChartsPane();
    ASSERT_TRUE(Child<QDockWidget>(*form, "dockCharts")->isVisible());
    ASSERT_EQ(charts.Charts().size(), 2);
    EXPECT_EQ(ChartValues(charts.Charts()[0].Svg), (std::map<QString, QString>{{"0,0", "1"}, {"1,0", "2"}}));
    EXPECT_TRUE(QFile::exists(dir.path("result-segments.svg")));
    EXPECT_TRUE(QTest::qWaitForWindowExposed(charts.View()));

    ClickChartArea(charts, 1, 0);
    ASSERT_TRUE(Child<QDockWidget>(*form, "dockSegments")->isVisible());
    EXPECT_EQ(shownCodes(form->SegmentsPane()), QList<int>({2, 2}));

    // Statistics again after an edit: the same chart, the new numbers.
    charts.SetCurrent(1);
    editor()->SetText(QStringLiteral("<a>x</a> <a>wz</a> <b>y</b>\r\n"));
    throughDialogs([&] { form->btnStatClick(); }, {}, &messages);
    ASSERT_EQ(charts.Current(), 1);
    EXPECT_EQ(ChartValues(charts.Charts()[1].Svg), (std::map<QString, QString>{{"0,0", "3"}, {"1,0", "1"}}));
    charts.SetCurrent(0);
    ClickChartArea(charts, 0, 0);
    EXPECT_EQ(shownCodes(form->SegmentsPane()), QList<int>({0, 0}));
}

TEST_F(WindowTest, ANarrowChartsDockScrollsRatherThanShrinkTheTextBelowReading)
{
    openCoded(*form, dir, "<a>x</a> <b>y</b>\n", "[A]\nbegin=<a>\nend=</a>\n[B]\nbegin=<b>\nend=</b>\n");
    Opened viewer;
    throughDialogs([&] { form->btnStatClick(); }, {});
    TChartsPane &charts = form->ChartsPane();
    auto *dock = Child<QDockWidget>(*form, "dockCharts");
    ASSERT_TRUE(dock->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(charts.View()));
    const double chartWidth = charts.Charts()[0].Size.width();
    form->resizeDocks({dock}, {1}, Qt::Horizontal);
    auto *scroll = Child<QScrollArea>(charts, "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->viewport()->width() < chartWidth * 0.6; }));

    // The charts' 12 px text stays at 10 px or more; the rest scrolls into view.
    QApplication::processEvents();
    EXPECT_GE(charts.View()->width() * 12.0 / chartWidth, 10.0 - 0.1);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    ClickChartArea(charts, 1, 0);
    EXPECT_EQ(shownCodes(form->SegmentsPane()), QList<int>({1}));
}

TEST_F(WindowTest, TheDockShowsTheChartChosenAsItsSvgDrawsIt)
{
    openCoded(*form, dir, "<a>x</a> <b>yy</b> <b>z</b>\n", "[A]\nbegin=<a>\nend=</a>\n[B]\nbegin=<b>\nend=</b>\n");
    Opened viewer;
    throughDialogs([&] { form->btnStatClick(); }, {});
    TChartsPane &charts = form->ChartsPane();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(charts.View()));
    // Both charts have the same size: the second must not show the first's picture.
    for (int i : {0, 1, 0}) {
        charts.SetCurrent(i);
        QImage drawn(charts.View()->size(), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            QSvgRenderer(charts.Charts()[i].Svg.toUtf8()).render(&painter);
        }
        const QImage shown = charts.View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), drawn.size());
        // Text's edges may be smoothed a shade apart; another chart differs in thousands.
        int apart = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y), b = drawn.pixel(x, y);
                apart += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b))}) > 96;
            }
        EXPECT_LT(apart, 20) << "chart " << i;
    }
}
