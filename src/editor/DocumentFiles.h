#pragma once
// Documents between the editor and files.
#include <QList>
#include <QString>

#include "platform/ColorRuns.h"
#include "platform/Progress.h"

#include <memory>

class TRichEdit;
struct TTextFileInfo;
struct TImportedComment;

enum TSaveType { stRichText = 1, stUnicodeText = 2, stAnsiText = 3 };

extern const QString DocumentFilter; // Open File
extern const QString CodeListFilter; // Code List
extern const QString SaveFilter;     // Save, entries numbered as TSaveType

// Writes the editor's document to path as type (1 RTF, 2 UTF-16LE text, 3 8-bit
// text), replacing the file only once the new one is complete. On failure returns
// false and, when reason is given, puts the system's reason there.
// progress hears how far an RTF save has come.
bool SaveDocument(const TRichEdit &editor, const QString &path, int type, QString *reason = nullptr,
                  const TProgress &progress = {});
// name unchanged when ext occurs anywhere in it (case-sensitive), else name + ext.
QString EnsureExtension(const QString &name, const QString &ext);
// Everything up to and including the last "/", "\" or ":"; empty when there is none.
QString FolderPart(const QString &path);
// Reads a document file into the editor; the file is read completely first, so a
// file that cannot be read leaves the editor as it was (throws EFileError).
// Returns true when it was plain text (and so wants highlighting).
// When encoding is given, puts there the encoding the text was read in (see
// DecodeTextFile; "RTF" for rich text). progress hears how far the reading has
// come, ending with done equal to total.
bool LoadDocument(TRichEdit &editor, const QString &path, QString *encoding = nullptr,
                  const TProgress &progress = {});
// The same, and puts into info the encoding and, for plain text, the line at which
// the text was cut at a NUL (info.nulLine, 0 when whole; see NulCutMessage).
// A file larger than MaxFileBytes is refused unread (EFileError naming it).
// A .docx, .odt or .pdf file comes in as the text it shows (see ImportedDocument);
// its comments go to comments when given. reading hears how far a PDF's pages have
// come, before anything in the editor changes: what it throws (ECancelled) leaves the
// open document as it was. coloring, for rich text: the code list's colouring,
// not yet scanned, which shows the document's coded colours where it gives exactly
// the file's (see TRichEdit::LoadRichText).
bool LoadDocument(TRichEdit &editor, const QString &path, TTextFileInfo &info, const TProgress &progress = {},
                  QList<TImportedComment> *comments = nullptr, const TProgress &reading = {},
                  std::unique_ptr<TColorSource> coloring = nullptr);
// What the encoding label says for a Word, OpenDocument or PDF file: "DOCX", "ODT", "PDF".
QString ImportedFormatName(const QString &path);

// The warning to show after opening path when its text was cut at a NUL on line
// (info.nulLine); empty when line is 0.
QString NulCutMessage(const QString &path, qsizetype line);
// What opening path says of count comments that no text holds (they went into the
// document memo).
QString UnplacedCommentsMessage(const QString &path, int count);
// The question (Yes to save, No to go back) to ask before saving text as ANSI text
// when count of its characters cannot be written in the code page; empty when count
// is 0.
QString AnsiLossQuestion(qsizetype count);
// The same question for the editor's document (UnrepresentableCount of its text).
QString AnsiSaveQuestion(const TRichEdit &editor);
