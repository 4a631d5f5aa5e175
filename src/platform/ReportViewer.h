#pragma once
#include <functional>

// Whether the desktop has a program to show an HTML report. Qt's openUrl only
// tells whether xdg-open started, and xdg-open then fails without a word when no
// browser is installed; so a report is opened only when xdg-mime names a program
// for text/html other than this one, or a browser that xdg-open falls back on
// is on the PATH. Without xdg-mime, openUrl finds a browser itself or says it
// cannot, so this is true.
bool ReportViewerAvailable();
// Tests replace the look-up; empty restores it.
void SetReportViewerCheck(std::function<bool()> check);
