/*
 * Both kinds of message pass through one delivery step, which picks the installed sink or, while
 * none is set, standard error.
 */
#include "platform/Messages.h"

#include <cstdio>

static TMessageSink *messageSink = nullptr;

void SetMessageSink(TMessageSink *sink) { messageSink = sink; }

static void deliver(const QString &text, bool error)
{
    if (messageSink)
        messageSink->Message(text, error);
    else
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void ShowMessage(const QString &text) { deliver(text, false); }

void ShowErrorReport(const QString &text) { deliver(ErrorReportText(text), true); }

QString ErrorReportText(const QString &text)
{
    // "Failed" gains a stop; "Failed!" stays, since '!' sorts below '.'.
    if (text.isEmpty() || text.back() > QChar('.'))
        return text + '.';
    return text;
}
