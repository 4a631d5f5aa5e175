#pragma once
// Document attributes for Statistics over Documents: a table (CSV) whose first
// column names each document's file and whose other columns hold its attributes
// (site, group, gender, ...); the first row is the header.
#include <QList>
#include <QString>
#include <QStringList>

#include "study/Study.h"

struct TAttributeTable {
    QStringList Names;       // the attributes, as the header names them
    QList<QStringList> Rows; // file name, then one value per attribute
};
// Reads a table as spreadsheets write it: UTF-8 (with or without a mark) or
// UTF-16 with a mark, fields separated by whichever of commas, semicolons and tabs
// the header holds most of outside quotes (commas when as many), quoted fields with
// "" for a quote, CR LF or LF rows; a byte-order mark inside is dropped.
// Throws EFileError naming the file, and the line where that applies, when it
// cannot be read, holds a NUL, a quote never closed or a value in a column the
// header does not name, or holds no attribute.
TAttributeTable ReadAttributeTable(const QString &path);
// The same for a text; fileName names it in the errors (empty: none).
TAttributeTable ParseAttributeTable(const QString &text, const QString &fileName = QString());

// The value of each attribute for each document of the study, found by its file
// name (exactly, else ignoring letter case; a path, a Windows one too, by its file
// name); a document the table does not name gets empty values.
void AttachAttributes(TStudy &study, const TAttributeTable &table);
// The table's row of each path (-1 where it names none), matched as AttachAttributes
// matches them.
QList<int> TableRows(const TAttributeTable &table, const QStringList &paths);

// Per attribute and value, per code: the segments in the documents with that
// value and how many of those documents hold one.
struct TAttributeCount {
    QString Attribute;
    QString Value;       // empty: documents the table does not give a value
    int DocumentCount = 0;  // documents with the value
    QList<int> Segments;  // [code]
    QList<int> Documents; // [code]
};
// Values in the order they first occur among the documents, empty last.
QList<TAttributeCount> CountByAttribute(const TStudy &study);
