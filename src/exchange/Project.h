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
    int Parent = -1;     // index of the code it is nested in, in the same list; -1 at the top
};

// A coded segment: [Start, End) in code points of its source's text.
struct TExchangeSelection {
    qsizetype Start = 0;
    qsizetype End = 0;
    QString CodeGuid;
};

// A memo on a stretch of a source's text, [Start, End) in code points: written as a
// selection with a description.
struct TExchangeMemo {
    qsizetype Start = 0;
    qsizetype End = 0;
    QString Text;
};

// A value a project gives its sources (a document's attribute): as the standard
// has it, a Variable, with each document's value on a Case that refers to it.
struct TExchangeValue {
    QString Variable; // its name
    QString Value;
    bool operator==(const TExchangeValue &) const = default;
};

// A speaker's turn in a transcript, its own text after the label: [Start, End) in
// code points of its source's text. Written as a selection that a case of the
// speaker refers to.
struct TExchangeTurn {
    qsizetype Start = 0;
    qsizetype End = 0;
    QString Speaker;
    bool operator==(const TExchangeTurn &) const = default;
};

struct TExchangeSource {
    QString Guid;
    QString Name;
    QString Text; // line breaks as they stand in the source file
    QList<TExchangeSelection> Selections;
    QList<TExchangeMemo> Memos;
    QString Description; // the document memo
    QList<TExchangeValue> Values; // in the order of the project's variables
    QList<TExchangeTurn> Turns;   // in text order; written, not read back
};

// A note, or the description of the project, a source or a selection: text the coded
// documents have no place for, kept with what it belongs to.
struct TExchangeNote {
    bool Description = false; // a Description element rather than a Note
    QString Name;             // the note's name
    QString Text;
    QString Source; // the name of the source it belongs to, or empty
    QString Code;   // the name of the code it belongs to, or empty
    // The selection it belongs to, in code points of the source's text; -1 when none.
    qsizetype Start = -1;
    qsizetype End = -1;
};

struct TExchangeProject {
    QString Name;
    QString Origin; // the tool that wrote it, as it names itself
    QList<TExchangeCode> Codes; // nested codes flattened, parents first
    QList<TExchangeSource> Sources;
    QStringList Variables; // the names of the sources' values, in order
    // What a read project held that is not taken (sources that are no plain text).
    QStringList Skipped;
    // What reading changed or left out, one sentence each: codes sharing a GUID,
    // codings of codes the codebook does not have.
    QStringList Notices;
    QList<TExchangeNote> Notes;
    QStringList Users; // their names
};

// Whether the tool that wrote a project (its origin) counts CR LF as one character
// in positions.
bool CountsCrLfOnce(const QString &origin);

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
// (a coding of a whole source becomes a selection over all of it), notes,
// descriptions and users. Codings of a code the codebook lacks are left out and told
// in Notices; of codes sharing a GUID the first takes the codings. Positions of
// writers that count CR LF as one character (CountsCrLfOnce) become code points.
// Every fault (not a zip, too large to inflate, a DOCTYPE, no project.qde, a missing
// source file, a selection outside its source) throws EFileError naming the file.
TExchangeProject ReadProjectFile(const QString &path);
// The codes of a codebook file or of a project file's codebook (told apart by
// their content). Elements it does not know are passed over; a DOCTYPE is refused.
QList<TExchangeCode> ReadCodebookFile(const QString &path);
