#pragma once
// How far a long piece of work has come: called now and then with the share done
// (done of total, in whatever units the work counts).
#include <QEventLoop>
#include <QtGlobal>

#include <functional>

using TProgress = std::function<void(qint64 done, qint64 total)>;

// Lets the window's events run in the middle of a long piece of work. Whoever keeps
// input out meanwhile (the busy window) hears of it first through the gate: a
// command that never lets events in need not change how the window looks.
void LetEventsIn(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
using TEventGate = std::function<void()>;
// Returns the gate it replaces.
TEventGate SetEventGate(TEventGate gate);
