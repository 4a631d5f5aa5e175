#pragma once
// The Memos report: every memo of the document with its place, the text it is on
// and its text, the document memo first; as an HTML page and as a table for
// spreadsheets (written as result.csv is).
#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Memos.h"

struct TMemoRow {
    int Line = 0;   // from 1; 0 for the document memo
    int Column = 0; // from 1, in UTF-16 code units as positions count
    QString Anchor; // the text the memo is on; empty for the document memo
    QString Text;
    QString Author;
};

// text: the document's whole text with CR LF breaks; memos with their places in
// it, as AllMemos(editor) gives them. Ordered by place, the document memo (when
// there is one) first.
QList<TMemoRow> MemoRows(const QString &text, const QList<TMemoPlace> &memos, const QString &documentMemo);

// A whole HTML page, every text from the document escaped, line breaks as <br>.
QString FormatMemoReport(const QList<TMemoRow> &rows, const QString &documentName);
// UTF-8 with a byte-order mark: No., Line, Column, Text, Memo, Author; the
// document memo's place is empty.
QByteArray FormatMemoCsv(const QList<TMemoRow> &rows);
// The report as UTF-8 (its page says so) with CR LF lines, and the table; both
// throw EFileError when the file cannot be written.
void WriteMemoReport(const QList<TMemoRow> &rows, const QString &documentName, const QString &path);
void WriteMemoCsv(const QList<TMemoRow> &rows, const QString &path);
