#pragma once
// The document formats the program opens, in one table: what the Open dialog
// calls them, their suffixes and, for those that come from word processors or as
// PDF, their reader. A reader for a further format is a row here.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/Progress.h"

struct TImportedDocument;

struct TDocumentFormat {
    QString Name;   // as the Open dialog names it
    QString Suffix; // lower case, without the dot
    int Group = 0;  // formats of one group share a line of the Open dialog's filter
    // Formats read as text or RTF have none; the others are read by it and saved
    // as RTF beside their file.
    TImportedDocument (*Read)(const QByteArray &bytes, const QString &path, const TProgress &progress) = nullptr;
};

const QList<TDocumentFormat> &DocumentFormats();
// The format of a path by its suffix, in any letter case; nullptr for none.
const TDocumentFormat *DocumentFormatOf(const QString &path);
// Every suffix, in the table's order.
QStringList DocumentSuffixes();
// The Open dialog's filter: a line per group, then all documents.
QString DocumentDialogFilter();
