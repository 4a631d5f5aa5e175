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
            FinishReport(busy, clock, report, [&] { WriteCsv(Stats, OutputFile(QStringLiteral("result.csv")), memos); });
        } else {
            busy.Idle();
            ShowMessage(QStringLiteral("Failed!"));
        }
    });
}
