#pragma once
// A document file's text without an editor, for commands that read many files: the
// same text Open File shows, every line break as CR LF.
#include <QByteArray>
#include <QList>
#include <QString>

#include "formats/ImportedDocument.h"

struct TTextFileInfo;

// What the encoding of a rich-text document is called.
extern const QString RichTextEncoding;

// Open File reads a path with ".txt" anywhere in it as plain text, unless it ends in
// ".rtf" (any case); anything else as RTF.
bool IsPlainTextPath(const QString &path);
// The text of a file's bytes as the editor reports it after opening them.
QString DocumentText(const QByteArray &bytes, bool plain);
// The same, and puts the encoding used into encoding (see DecodeTextFile; "RTF"
// for rich text).
QString DocumentText(const QByteArray &bytes, bool plain, QString *encoding);
// The same, with the encoding and where a plain text was cut at a NUL.
QString DocumentText(const QByteArray &bytes, bool plain, TTextFileInfo &info);
// The memos Open File shows on a document: those of a rich-text file, and a word
// processor's comments.
struct TDocumentMemos {
    QList<TImportedComment> OnText; // in the places of the text read, CR LF counted
    QString OnDocument;
};
// Reads the whole file first (ReadWholeFile, so no file above MaxFileBytes); throws
// EFileError naming the path and the reason. info as for DocumentText; memos, when
// given, gets the document's memos.
QString ReadDocumentText(const QString &path, TTextFileInfo *info = nullptr, TDocumentMemos *memos = nullptr);
