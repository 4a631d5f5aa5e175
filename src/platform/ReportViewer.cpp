#include "platform/ReportViewer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace {

std::function<bool()> viewerOverride;

bool realViewerAvailable()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return true;
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // A stuck look-up must not hold up the report: then let xdg-open try.
    if (!query.waitForFinished(5000))
        return true;
    const QString handler = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    if (!handler.isEmpty())
        return handler != QLatin1String("velmora.desktop");
    // No default: xdg-open tries $BROWSER and then the graphical browsers it knows.
    if (!qEnvironmentVariableIsEmpty("BROWSER"))
        return true;
    for (const char *browser : {"x-www-browser", "firefox", "firefox-esr", "iceweasel", "seamonkey", "mozilla",
                                "epiphany", "konqueror", "chromium", "chromium-browser", "google-chrome"})
        if (!QStandardPaths::findExecutable(QLatin1String(browser)).isEmpty())
            return true;
    return false;
}

} // namespace

bool ReportViewerAvailable() { return viewerOverride ? viewerOverride() : realViewerAvailable(); }

void SetReportViewerCheck(std::function<bool()> check) { viewerOverride = std::move(check); }
