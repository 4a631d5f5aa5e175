#pragma once
// Message boxes, declared free of widgets so that the engine can report through
// them; the application installs what shows them (src/app/Dialogs.cpp).
#include <QString>
#include <exception>

#include "platform/Errors.h"

// What shows messages to the user. Without one, messages go to standard error.
class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    // error: the default error report rather than a plain message.
    virtual void Message(const QString &text, bool error) = 0;
};
void SetMessageSink(TMessageSink *sink);

// A plain message box: the application title as caption, one OK button.
void ShowMessage(const QString &text);
// The application's default error report: the error's text (see ErrorReportText),
// the application title as caption, an error icon.
void ShowErrorReport(const QString &text);
// The error's text with a full stop appended unless its last character sorts at or
// below the full stop.
QString ErrorReportText(const QString &text);

// Runs a command; an error it does not handle ends it and goes to the default
// error report, never into the event loop.
template <typename F> void RunCommand(F &&f)
{
    try {
        f();
    } catch (const ECancelled &) {
    } catch (const EPlatformError &e) {
        ShowErrorReport(e.message());
    } catch (const std::bad_alloc &) {
        ShowErrorReport(QStringLiteral("Out of memory"));
    } catch (const std::exception &e) {
        ShowErrorReport(QString::fromLocal8Bit(e.what()));
    }
}
