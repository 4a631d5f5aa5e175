#pragma once
// The statistics as a table for spreadsheets.
#include <QByteArray>
#include <QString>

#include "stats/Statistics.h"

// UTF-8 with a byte-order mark, a header row, then one row per distinct segment of
// every code (a code without segments gets one row with an empty segment): No.,
// Code, Tags, Segment, Count, Segments, Distinct. Fields with a comma, a quote or a
// line break are quoted, quotes doubled; rows end in CR LF, and a break inside a
// segment stays in its field as CR LF. A cell that starts with =, +, -, @, a tab
// or CR gets a leading ' so that no spreadsheet takes it for a formula.
QByteArray FormatCsv(const TStatArray &stats);
// Writes FormatCsv(stats) to path; throws EFileError when it cannot be written.
void WriteCsv(const TStatArray &stats, const QString &path);
