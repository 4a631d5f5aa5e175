#pragma once
// The statistics as a table for spreadsheets.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "stats/Statistics.h"

// The fields of one row, separated by commas, then CR LF. The columns listed in
// numbers hold numbers the program computed (a negative kappa, say): they are
// written as they stand, without the formula guard.
void AppendCsvRow(QString &out, const QStringList &fields, const QList<int> &numbers = {});
// The table's bytes: UTF-8 with a byte-order mark.
QByteArray CsvBytes(const QString &table);

// UTF-8 with a byte-order mark, a header row, then one row per distinct segment of
// every code (a code without segments gets one row with an empty segment): No.,
// Code, Tags, Segment, Count, Segments, Distinct. Fields with a comma, a quote or a
// line break are quoted, quotes doubled; rows end in CR LF, and a break inside a
// segment stays in its field as CR LF. A cell that starts with =, +, -, @, a tab
// or CR gets a leading ' so that no spreadsheet takes it for a formula.
// documentMemos: the document has memos (on any text, or a document memo), so the
// table gets a last column, Memos, even when none lies on a coded segment.
QByteArray FormatCsv(const TStatArray &stats, bool documentMemos = false);
// Writes FormatCsv(stats, documentMemos) to path; throws EFileError when it cannot be written.
void WriteCsv(const TStatArray &stats, const QString &path, bool documentMemos = false);
