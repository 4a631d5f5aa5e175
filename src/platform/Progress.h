#pragma once
// How far a long piece of work has come: called now and then with the share done
// (done of total, in whatever units the work counts).
#include <QtGlobal>

#include <functional>

using TProgress = std::function<void(qint64 done, qint64 total)>;
