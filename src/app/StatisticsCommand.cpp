#include "app/StatisticsCommand.h"

#include <QElapsedTimer>

#include "app/BusyWindow.h"
#include "app/CommandHost.h"
#include "app/Reports.h"
#include "codelist/TagInfo.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "stats/Charts.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Statistics.h"

void StatisticsCommand(TCommandHost &host)
{
    RunCommand([&] {
        QElapsedTimer clock;
        clock.start();
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Statistics"));
        busy.Disable();
        Stats = ComputeStatistics(Tags, host.Editor().Text(), AllMemos(host.Editor()));
        const QString report = OutputFile(QStringLiteral("result.htm"));
        if (WriteReport(Stats, FixedFile(QStringLiteral("result.tpl")), report)) {
            const bool memos = HasMemos(*host.Editor().document());
            const QList<TChart> charts = StatisticsCharts(Stats);
            // A bar is a counted code: the segments pane shows that code's segments.
            host.ShowCharts(charts, [&host, codes = CountedIndexes(Tags)](const QString &, int row, int) {
                host.FilterSegments({codes.value(row)}, true);
            });
            FinishReport(busy, clock, report, [&] {
                WriteCsv(Stats, OutputFile(QStringLiteral("result.csv")), memos);
                WriteChartFiles(charts, report);
            });
        } else {
            busy.Idle();
            ShowMessage(QStringLiteral("Failed!"));
        }
    });
}
