#pragma once
// A document file's text without an editor, for commands that read many files: the
// same text Open File shows, every line break as CR LF.
#include <QByteArray>
#include <QString>

// What the encoding of a rich-text document is called.
extern const QString RichTextEncoding;

// Open File reads a path with ".txt" anywhere in it as plain text, anything else as RTF.
bool IsPlainTextPath(const QString &path);
// The text of a file's bytes as the editor reports it after opening them.
QString DocumentText(const QByteArray &bytes, bool plain);
// The same, and puts the encoding used into encoding (see DecodeTextFile; "RTF"
// for rich text).
QString DocumentText(const QByteArray &bytes, bool plain, QString *encoding);
// Reads the whole file first; throws EFileError naming the path and the reason.
QString ReadDocumentText(const QString &path);
