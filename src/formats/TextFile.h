#pragma once
// Plain text files: encoding detection on reading, UTF-16LE and 8-bit output with
// CR LF after every line, and whole-file reads and safe writes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;

// What reading a text file found out besides its text.
struct TTextFileInfo {
    // The encoding used, see DecodeTextFile.
    QString encoding;
    // The line (counted from 1) on which the text was cut at its first NUL; 0 when
    // there was no NUL and the text is whole.
    qsizetype nulLine = 0;
};

// FF FE: UTF-16LE, FE FF: UTF-16BE, EF BB BF: UTF-8 (the mark is dropped). Without
// a mark, UTF-16 in either byte order is recognised by its NUL bytes (the high bytes
// of ASCII characters at one parity, then checked to be sound UTF-16 text);
// otherwise the 8-bit code page. Bytes that are not valid in the code page are
// read as UTF-8 when they are UTF-8 but for a few bytes (which become U+FFFD); in
// Windows-1252 when most of them are its quotation marks and dashes between ASCII
// characters, or when that makes letters of a plausible mix (short and ambiguous
// text); or in the encoding a charset detector names when it is confident
// (GB18030, Big5, Shift_JIS, ISO-8859-2 ...); only when all fail are they shown as
// U+FFFD. The text ends at its first NUL.
QString DecodeTextFile(const QByteArray &bytes);
// The same, and puts the name of the encoding used into encoding: "UTF-16LE",
// "UTF-16BE", "UTF-8 (BOM)", the code page's name, "UTF-8 (invalid bytes replaced)",
// "WINDOWS-1252", the detector's name, or the code page's name followed by
// " (invalid bytes replaced)".
QString DecodeTextFile(const QByteArray &bytes, QString *encoding);
// The same, with the encoding and where the text was cut at a NUL.
QString DecodeTextFile(const QByteArray &bytes, TTextFileInfo &info);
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

// The largest file ReadWholeFile reads, 512 MB: as text in the editor such a
// document already takes some gigabytes of memory. A larger file, or a device that
// never ends (/dev/zero), is refused instead of filling the memory.
constexpr qint64 MaxFileBytes = qint64(512) << 20;
// The whole file; throws EFileError naming the path and the system's reason, or,
// for a file larger than maxBytes, saying so: before reading when its size is
// known, else as soon as the reading passes the limit.
QByteArray ReadWholeFile(const QString &path, qint64 maxBytes = MaxFileBytes);
// Replaces path with bytes: written to a temporary file in the same folder, flushed,
// then renamed over the target, so a failed write leaves the previous file whole.
// Throws EFileError naming the path and the system's reason.
void WriteWholeFile(const QString &path, const QByteArray &bytes);
// The same, with the bytes written piece by piece by fill, so that a long file
// never has to be held whole in memory; fill returns false when a write fell short.
// Each write first removes what earlier writes of path that were killed half way
// left beside it (see TStagedFile).
void WriteWholeFile(const QString &path, const std::function<bool(QIODevice &)> &fill);

// A file's replacement, written completely and flushed under a temporary name beside
// it ("name.velmora-" and six letters or digits) and renamed over it by Commit, so
// that several files can be replaced one right after the other once all are written.
// One never committed is removed. The temporary stays locked while it lives, so that
// the next write of the same file removes only those of writes that were killed.
// Throws EFileError naming the path and the system's reason.
class TStagedFile {
public:
    TStagedFile(const QString &path, const QByteArray &bytes);
    TStagedFile(const QString &path, const std::function<bool(QIODevice &)> &fill);
    ~TStagedFile();
    TStagedFile(const TStagedFile &) = delete;
    TStagedFile &operator=(const TStagedFile &) = delete;
    void Commit();

private:
    void discard();
    QString path;
    QByteArray native, temp;
    int lock = -1; // a second handle on the temporary that keeps it locked
};
