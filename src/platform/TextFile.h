#pragma once
// Plain text files: encoding detection on reading, UTF-16LE and 8-bit output with
// CR LF after every line, and whole-file reads and safe writes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// FF FE: UTF-16LE, FE FF: UTF-16BE, EF BB BF: UTF-8 (the mark is dropped);
// otherwise the 8-bit code page. Bytes that are not valid in the code page are
// read in the encoding a charset detector names (GB18030, Big5, Shift_JIS,
// windows-1252 ...); only when that fails too are they shown as U+FFFD. The text
// ends at its first NUL.
QString DecodeTextFile(const QByteArray &bytes);
// The same, and puts the name of the encoding used into encoding: "UTF-16LE",
// "UTF-16BE", "UTF-8 (BOM)", the code page's name, the detector's name, or the
// code page's name followed by " (invalid bytes replaced)".
QString DecodeTextFile(const QByteArray &bytes, QString *encoding);
// The encoding a charset detector names for bytes ("GB18030", "BIG5",
// "SHIFT_JIS", "WINDOWS-1252" ...); empty when it cannot tell.
QByteArray DetectEncoding(const QByteArray &bytes);

// Lines of a text: split at CR LF, lone CR and lone LF; a break at the very end
// makes no empty last line; the text ends at its first NUL. "" gives no lines.
QStringList SplitLines(const QString &text);
QList<QByteArray> SplitLines(const QByteArray &text);

// FF FE, then each line in UTF-16LE followed by CR LF.
QByteArray EncodeUnicodeLines(const QStringList &lines);
// Each 8-bit line followed by CR LF, no mark.
QByteArray EncodeAnsiLines(const QList<QByteArray> &lines);
// Each line followed by CR LF.
QString JoinLines(const QStringList &lines);

// The whole file; throws EFileError naming the path and the system's reason.
QByteArray ReadWholeFile(const QString &path);
// Replaces path with bytes: written to a temporary file in the same folder, flushed,
// then renamed over the target, so a failed write leaves the previous file whole.
// Throws EFileError naming the path and the system's reason.
void WriteWholeFile(const QString &path, const QByteArray &bytes);
// The same, with the bytes written piece by piece by fill, so that a long file
// never has to be held whole in memory; fill returns false when a write fell short.
void WriteWholeFile(const QString &path, const std::function<bool(QIODevice &)> &fill);
