#include "app/Reports.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>

#include "platform/ReportViewer.h"
#include "app/BusyWindow.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "stats/Report.h"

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
