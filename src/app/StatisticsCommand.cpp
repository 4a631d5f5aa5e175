#include "app/StatisticsCommand.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>

#include "app/Application.h"
#include "app/BusyWindow.h"
#include "app/CommandHost.h"
#include "codelist/TagInfo.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/RichEdit.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Segments.h"
#include "stats/Statistics.h"

void StatisticsCommand(TCommandHost &host)
{
    RunCommand([&] {
        QElapsedTimer clock;
        clock.start();
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Statistics"));
        busy.Disable();
        Stats.clear();
        const TTagArray tags = Tags;
        const QString text = host.Editor().Text();
        QList<int> statOf;
        Stats = ComputeAllStats(tags, text, &statOf);
        // Each segment's memos go with its text into the report and the table.
        // The memos are taken once (a document holds few), not looked up per segment.
        if (const QList<TMemoPlace> places = AllMemos(host.Editor()); !places.isEmpty()) {
            QList<QList<std::pair<QString, QString>>> memos(Stats.size());
            for (const TSegment &s : ExtractAllSegments(text, tags)) {
                if (s.Code < 0 || s.Code >= statOf.size() || statOf[s.Code] < 0)
                    continue;
                for (const TMemoPlace &m : places)
                    if (m.Index < s.TextStart + s.TextLength && s.TextStart < m.Index + m.Length)
                        memos[statOf[s.Code]].append({s.Text.toString(), m.Memo.Text});
            }
            for (qsizetype i = 0; i < Stats.size(); ++i)
                AttachMemos(Stats[i], memos[i]);
        }
        const QString report = OutputFile(QStringLiteral("result.htm"));
        if (WriteReport(Stats, FixedFile(QStringLiteral("result.tpl")), report)) {
            FinishReport(busy, clock, report, [&] { WriteCsv(Stats, OutputFile(QStringLiteral("result.csv"))); });
        } else {
            busy.Idle();
            ShowMessage(QStringLiteral("Failed!"));
        }
    });
}

void FinishReport(TBusyWindow &busy, const QElapsedTimer &clock, const QString &report,
                  const std::function<void()> &writeTable)
{
    // The table is an extra: the report decides the command, a table that cannot
    // be written is told afterwards.
    QString tableError;
    try {
        writeTable();
    } catch (const EPlatformError &e) {
        tableError = e.message();
    }
    busy.Idle();
    ShowMessage(FormatSeconds(clock.elapsed() / 1000.0) + QStringLiteral(" second(s) used."));
    OpenReport(report);
    if (!tableError.isEmpty())
        ShowErrorReport(tableError);
}

void OpenReport(const QString &path)
{
    // Without a viewer the desktop's opener may still start and then fail unseen.
    if (!ReportViewerAvailable() || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessage(QStringLiteral("The report \"%1\" was written, but no program could be started to show it. "
                                   "Open it in a web browser.")
                        .arg(QDir::toNativeSeparators(path)));
}
