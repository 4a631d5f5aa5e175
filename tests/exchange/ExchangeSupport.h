#pragma once
// Shared by the exchange tests: readable QStrings in failures, the schema folder.
#include <QString>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

inline QString SchemaPath(const char *name) { return QStringLiteral(VELMORA_SOURCE_DIR "/tests/exchange/data/") + name; }
