/*
 * Runs an optional process-wide hook before Qt's pending events; installing one hands back the
 * previous for restoring.
 */
#include "platform/Progress.h"

#include <QCoreApplication>

namespace {

TEventGate &gate()
{
    static TEventGate g;
    return g;
}

} // namespace

TEventGate SetEventGate(TEventGate g)
{
    std::swap(gate(), g);
    return g;
}

void LetEventsIn(QEventLoop::ProcessEventsFlags flags)
{
    if (gate())
        gate()();
    QCoreApplication::processEvents(flags);
}
