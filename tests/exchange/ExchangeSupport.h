#pragma once
// Shared by the exchange tests: the schema folder.
#include <QString>

#include "TestSupport.h"

inline QString SchemaPath(const char *name) { return QStringLiteral(VELMORA_SOURCE_DIR "/tests/exchange/data/") + name; }
