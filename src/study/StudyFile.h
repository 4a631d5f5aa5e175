#pragma once
// A study's file (".vstudy"): which documents belong to the study, its code list
// and the documents' attributes, as UTF-8 text any editor can read. Paths are
// kept relative to the file's folder, so the folder can be moved, synced or kept
// under version control. Lines the program does not know are kept when the file
// is written again, and what it writes comes in a fixed order, so that a change
// is a line in a diff.
//
//     # A Velmora study
//     [study]
//     format = 1
//     codelist = codes.ini
//
//     [attribute site]
//     value = Leeds
//     value = York
//
//     [document interviews/anna.rtf]
//     origin = interviews/anna.docx
//     site = Leeds
//
//     [speaker Anna]
//     site = Leeds
#include <QByteArray>
#include <QList>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <utility>

#include "codelist/TagInfo.h"

// The newest form of the file this program reads and writes.
constexpr int StudyFormat = 1;
// The suffix of a study's file, and its file dialog filter.
extern const QString StudySuffix;
extern const QString StudyFilter;

struct TStudyAttribute {
    QString Name;
    QStringList Values; // the values offered, in the user's order
    QStringList Kept;   // lines of the section the program does not know
};

// The attributes' values of a document or a speaker.
struct TAttributeValues {
    QList<std::pair<QString, QString>> Values; // attribute, value; only those set

    QString Value(const QString &attribute) const;
    // An empty value removes the attribute's value.
    void SetValue(const QString &attribute, const QString &value);
};

struct TStudyDocument : TAttributeValues {
    QString Path;   // as stored: relative to the study's folder, "/" between folders
    QString Origin; // the file it was imported from (.docx, .odt, .pdf), stored alike
    QStringList Kept;
};

// A speaker of the study's transcripts, by label ("[speaker Maria]"), with values
// of the same attributes as the documents (a role, an age group).
struct TStudySpeaker : TAttributeValues {
    QString Name;
    QStringList Kept;
};

struct TStudyFile {
    QString FilePath; // where it is read from or written to; empty until saved
    QString CodeList; // stored like a document's path; empty: none chosen yet
    QList<TStudyAttribute> Attributes;
    QList<TStudyDocument> Documents;
    QList<TStudySpeaker> Speakers; // in the file's order
    QStringList KeptStudy;    // unknown lines of [study]
    QStringList KeptSections; // unknown sections, whole, with their header
    QStringList Header;       // the comment lines before the first section
    // The [log] section's lines, oldest first: "change = <ISO time> <what>" per
    // change to the codes (lines it does not know kept among them).
    QStringList Log;

    // The folder paths are relative to, with a trailing "/".
    QString Folder() const;
    // A stored path as a path on this machine.
    QString Absolute(const QString &stored) const;
    // How path is stored: relative to the folder ("../" where it lies beside it),
    // absolute only where no relative path leads there (another drive or root).
    QString Stored(const QString &path) const;
    // Whether a stored path leads out of the study's folder.
    static bool IsOutside(const QString &stored);

    QStringList DocumentPaths() const; // absolute, in the study's order
    int IndexOf(const QString &path) const; // of an absolute path; -1 when not in the study
    // Adds a document (absolute path) at the end; false when it is in the study already.
    bool AddDocument(const QString &path, const QString &origin = QString());
    int AttributeIndex(const QString &name) const;
    int SpeakerIndex(const QString &name) const; // -1 when the study has no such speaker
    // The speaker named, added at the end when missing.
    TStudySpeaker &Speaker(const QString &name);
    // Adds an attribute; false when the name is taken or cannot be stored (see
    // AttributeNameProblem).
    bool AddAttribute(const QString &name);
};

// Adds a line at the end of the study's log.
void AddLogEntry(TStudyFile &study, const QDateTime &when, const QString &what);

// Why name cannot be an attribute's name (empty when it can).
QString AttributeNameProblem(const QString &name);

// Reads a study's file. Throws EFileError naming the file when it cannot be read,
// is not a study, or was written by a newer version. Lines it cannot make sense
// of are kept as they are and named in problems (with their line number).
TStudyFile ReadStudy(const QString &path, QStringList *problems = nullptr);
TStudyFile ParseStudy(const QByteArray &bytes, const QString &path, QStringList *problems = nullptr);
// The file's bytes (UTF-8, LF line ends).
QByteArray StudyBytes(const TStudyFile &study);
// Writes the study to path (replacing it safely) and makes path its file; stored
// paths are rewritten when the folder changes, so they still lead to the same files.
// Throws EFileError naming the path.
void WriteStudy(TStudyFile &study, const QString &path);

// What is amiss with a study's files on this machine.
struct TStudyCheck {
    bool CodeListMissing = false;
    QStringList MissingDocuments; // stored paths
    QStringList OutsideFolder;    // stored paths of the code list and documents
    bool Ok() const { return !CodeListMissing && MissingDocuments.isEmpty(); }
};
TStudyCheck CheckStudy(const TStudyFile &study);
// A sentence for the user naming every fault of check (empty when there is none).
QString DescribeCheck(const TStudyFile &study, const TStudyCheck &check);

struct TAttributeTable;
struct TStudy;

// Gives the counted documents of counted (absolute paths, as the study lists them)
// the study's attributes, for the counts by attribute.
void AttachStudyAttributes(TStudy &counted, const TStudyFile &study);
// Counts counted's documents (absolute paths) again by speaker, for the counts by
// the attributes of the study's speakers: each code's segments and characters in
// the turns of the speakers with each value, a segment spanning turns once for each
// of their speakers (as per-speaker Statistics counts). Nothing when the study has
// no speakers. Throws EFileError naming a document that cannot be read.
void AttachSpeakerAttributes(TStudy &counted, const TStudyFile &study, const TTagArray &tags,
                             const QString &pattern);
// Takes the table's attributes and values into the study (a document matched by its
// file name, as the table is read for Statistics by Attribute); returns how many
// documents got values. Attributes whose names cannot be stored are named in problems.
int ImportAttributes(TStudyFile &study, const TAttributeTable &table, QStringList *problems = nullptr);
// The study's attributes as a table, for a spreadsheet: a row per document, its
// stored path first.
TAttributeTable AttributesOf(const TStudyFile &study);
// The table's bytes as a spreadsheet reads them (UTF-8 with a mark, RFC 4180).
QByteArray AttributeTableCsv(const TAttributeTable &table);
