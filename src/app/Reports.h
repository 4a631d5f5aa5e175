#pragma once
// How every command that writes a report ends.
#include <QString>
#include <functional>

class QElapsedTimer;
class TBusyWindow;

// Opens a written report with the desktop's viewer; when no program can be started
// for it, says where the report is, which may be a folder the user never sees.
void OpenReport(const QString &path);
// Ends a command whose report has been written: writes the table for spreadsheets,
// tells the time used, opens the report, and only then tells why the table could
// not be written, if it could not. The report decides whether the command worked.
void FinishReport(TBusyWindow &busy, const QElapsedTimer &clock, const QString &report,
                  const std::function<void()> &writeTable);
