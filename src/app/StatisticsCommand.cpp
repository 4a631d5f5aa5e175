/*
 * Counts the codes in the open document, in all and by speaker, and writes the result as an HTML
 * report, charts and CSV tables. The editor's text is read once and serves both counts, so their
 * figures belong to the same state of the document. The side files are handed to FinishReport as a
 * closure and are made only when the report itself was written.
 */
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
#include "formats/TextFile.h"
#include "stats/Csv.h"
#include "speakers/Speakers.h"
#include "stats/Report.h"
#include "stats/SpeakerStatistics.h"
#include "stats/Statistics.h"

void StatisticsCommand(TCommandHost &host)
{
    RunCommand([&] {
        QElapsedTimer clock;
        clock.start();
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Statistics"));
        busy.Disable();
        const QString text = host.Editor().Text();
        Stats = ComputeStatistics(Tags, text, AllMemos(host.Editor()));
        TSpeakerTurns turns(host.SpeakerPattern());
        turns.Scan(text);
        const QList<TSpeakerCounts> bySpeaker = CountBySpeaker(Tags, text, turns);
        const QString report = OutputFile(QStringLiteral("result.htm"));
        if (WriteReport(Stats, FixedFile(QStringLiteral("result.tpl")), report, SpeakersSection(Stats, bySpeaker))) {
            const bool memos = HasMemos(*host.Editor().document());
            const QList<TChart> charts = StatisticsCharts(Stats);
            // A bar is a counted code: the segments pane shows that code's segments.
            host.ShowCharts(charts, [&host, codes = CountedIndexes(Tags)](const QString &, int row, int) {
                // Chart rows number the counted codes, the filter wants indexes into Tags: with
                // counted codes at 2, 5 and 9, row 1 filters by 5. The indexes are copied, as a
                // click comes after this command has ended.
                host.FilterSegments({codes.value(row)}, true);
            });
            // The closure refers to locals of this command, so it has to run before they go.
            FinishReport(busy, clock, report, [&] {
                WriteCsv(Stats, OutputFile(QStringLiteral("result.csv")), memos);
                WriteChartFiles(charts, report);
                if (turns.TurnCount() > 0)
                    WriteWholeFile(OutputFile(QStringLiteral("speakers.csv")), SpeakersCsv(Stats, bySpeaker));
            });
        } else {
            busy.Idle();
            ShowMessage(QStringLiteral("Failed!"));
        }
    });
}
