#pragma once
// Projects (.qdpx: a zip with project.qde and sources/) and codebooks (.qdc) of the
// REFI-QDA exchange standard, as plain values.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TExchangeCode {
    QString Guid;
    QString Name;
    QString Color;       // RRGGBB, or empty when the code has none
    QString Description;
};

// A coded segment: [Start, End) in code points of its source's text.
struct TExchangeSelection {
    qsizetype Start = 0;
    qsizetype End = 0;
    QString CodeGuid;
};

struct TExchangeSource {
    QString Guid;
    QString Name;
    QString Text; // line breaks as they stand in the source file
    QList<TExchangeSelection> Selections;
};

struct TExchangeProject {
    QString Name;
    QList<TExchangeCode> Codes; // nested codes flattened, parents first
    QList<TExchangeSource> Sources;
    // What a read project held that is not taken (sources that are no plain text).
    QStringList Skipped;
};

// A new GUID, and one that is the same for the same text.
QString NewGuid();
QString NameGuid(const QString &text);

// project.qde and a codebook's XML.
QByteArray ProjectXml(const TExchangeProject &project);
QByteArray CodebookXml(const QList<TExchangeCode> &codes);

// Writes the project file: project.qde and every source as sources/<guid>.txt in
// UTF-8. Throws EFileError naming the path.
void WriteProjectFile(const QString &path, const TExchangeProject &project);
void WriteCodebookFile(const QString &path, const QList<TExchangeCode> &codes);

// Reads a project file: its codebook and its plain-text sources with their codings
// (a coding of a whole source becomes a selection over all of it). Every fault (not
// a zip, no project.qde, a missing source file, a selection outside its source, a
// coding of an unknown code) throws EFileError naming the file.
TExchangeProject ReadProjectFile(const QString &path);
// The codes of a codebook file or of a project file's codebook (told apart by
// their content). Elements it does not know are passed over.
QList<TExchangeCode> ReadCodebookFile(const QString &path);
