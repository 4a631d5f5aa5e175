/*
 * Reads and writes whole text files and converts between their bytes and lines of text. Decoding
 * goes by a byte order mark first, then tries the ANSI code set strictly, then the detected one,
 * and at last replaces what is invalid; text ends at the first NUL. Writing fills a temporary file
 * beside the target and renames it over the target as the last step, so a failure before that
 * leaves the old file as it was. File errors leave through fail as EFileError.
 */
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <uchardet.h>
#include <unistd.h>

#include "platform/CodePage.h"
#include "platform/Errors.h"

namespace {

QString utf16(const QByteArray &bytes, qsizetype from, bool bigEndian)
{
    // A dangling odd byte at the end is no code unit; it is dropped.
    const qsizetype units = (bytes.size() - from) / 2;
    QString s(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + from;
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < units; ++i, p += 2)
        out[i] = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    return s;
}

template <typename Text>
Text cutAtNul(const Text &text)
{
    const qsizetype nul = text.indexOf(typename Text::value_type(0));
    return nul < 0 ? text : text.left(nul);
}

// CR, LF and CR LF each end one line, so "a\r\n\r\nb" gives "a", "" and "b". A break at the very
// end starts no further line: for "a\n" start ends up at 2, equal to n, and the result is "a"
// alone. Empty text gives an empty list.
template <typename Text>
QList<Text> splitLines(const Text &whole)
{
    const Text text = cutAtNul(whole);
    QList<Text> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }
// bytes in the code set, or nothing when a byte sequence is not valid in it.
std::optional<QString> decodeStrict(const QByteArray &bytes, const QByteArray &codeSet)
{
    const QByteArray upper = codeSet.toUpper();
    if (upper == "UTF-8" || upper == "UTF8") {
        QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // dec(bytes) converts only when turned into a QString, so hasError can be asked only after
        // this line. Being stateless, the decoder counts a sequence cut off at the end as an error
        // instead of waiting for more bytes.
        QString text = dec(bytes);
        if (dec.hasError())
            return std::nullopt;
        return text;
    }
    iconv_t cd = iconv_open("UTF-16LE", codeSet.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    QString out;
    const bool ok = AppendUtf16(cd, bytes, out, true);
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    return out;
}

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
    // One arg call fills all three places at once, so a "%3" inside a path stays as it is.
    throw EFileError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, reason));
}

} // namespace

QByteArray DetectEncoding(const QByteArray &bytes)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> det(uchardet_new(), uchardet_delete);
    if (!det)
        return {};
    // A megabyte from the first byte that is not ASCII is plenty for the detector to
    // be sure; the whole of a long transcript would only cost time.
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    qsizetype from = 0;
    while (from < bytes.size() && p[from] < 0x80)
        ++from;
    // Up to 1024 ASCII bytes before that byte are kept as context: a first such byte at 5000 gives
    // 3976, one at 300 gives 0. Text that is all ASCII leaves its last 1024 bytes, or all of it if
    // shorter.
    from = std::max<qsizetype>(0, from - 1024);
    const qsizetype n = std::min<qsizetype>(bytes.size() - from, 1 << 20);
    if (uchardet_handle_data(det.get(), bytes.constData() + from, size_t(n)) != 0)
        return {};
    uchardet_data_end(det.get());
    const char *name = uchardet_get_charset(det.get());
    return name ? QByteArray(name) : QByteArray();
}

QString DecodeTextFile(const QByteArray &bytes) { return DecodeTextFile(bytes, nullptr); }

QString DecodeTextFile(const QByteArray &bytes, QString *encoding)
{
    auto used = [encoding](const QString &name) {
        if (encoding)
            *encoding = name;
    };
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        used(QStringLiteral("UTF-16LE"));
        text = utf16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        used(QStringLiteral("UTF-16BE"));
        text = utf16(bytes, 2, true);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        used(QStringLiteral("UTF-8 (BOM)"));
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // The bytes are cut at NUL only in this branch. UTF-16 holds a zero byte in every ASCII
        // character, so text with a mark is cut after decoding, at the end.
        const QByteArray eight = cutAtNul(bytes);
        const QByteArray codeSet = AnsiCodeSet();
        if (std::optional<QString> t = decodeStrict(eight, codeSet)) {
            used(QString::fromLatin1(codeSet));
            return *t;
        }
        const QByteArray detected = DetectEncoding(eight);
        if (!detected.isEmpty() && detected.toUpper() != codeSet.toUpper()) {
            if (std::optional<QString> t = decodeStrict(eight, detected)) {
                used(QString::fromLatin1(detected));
                return *t;
            }
        }
        used(QString::fromLatin1(codeSet) + QStringLiteral(" (invalid bytes replaced)"));
        return FromAnsi(eight);
    }
    return cutAtNul(text);
}

QStringList SplitLines(const QString &text) { return splitLines(text); }

QList<QByteArray> SplitLines(const QByteArray &text) { return splitLines(text); }

QByteArray EncodeUnicodeLines(const QStringList &lines)
{
    // Two bytes for the mark, then two for each code unit and for CR and LF: the single line "ab"
    // takes 2 + (2 + 2) * 2 = 10.
    qsizetype size = 2;
    for (const QString &line : lines)
        size += (line.size() + 2) * 2;
    QByteArray out;
    out.reserve(size);
    out.append("\xFF\xFE");
    for (const QString &line : lines) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            out.append(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
        } else {
            for (QChar c : line) {
                out.append(char(c.unicode() & 0xff));
                out.append(char(c.unicode() >> 8));
            }
        }
        // The length is given because the bytes contain zeros; without it the append would stop
        // after "\r".
        out.append("\r\0\n\0", 4);
    }
    return out;
}

QByteArray EncodeAnsiLines(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &line : lines)
        out.append(line).append("\r\n");
    return out;
}

QString JoinLines(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out.append(line).append(QLatin1String("\r\n"));
    return out;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("Cannot open file", path, f.errorString());
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        fail("Cannot read file", path, f.errorString());
    return bytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    WriteWholeFile(path, [&bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); });
}

void WriteWholeFile(const QString &path, const std::function<bool(QIODevice &)> &fill)
{
    // Written by hand rather than through QSaveFile: on a full disk QSaveFile can
    // report a small file as written (the failing flush is lost) and mostly says
    // "Unknown error"; errno says what happened.
    QString target = path;
    if (const QFileInfo link(path); link.isSymLink() && link.exists())
        target = link.canonicalFilePath(); // the file the link points to is replaced, the link stays
    const QByteArray native = QFile::encodeName(target);
    // The temporary file lies in the target's folder because rename works only within one file
    // system. mkstemp writes the name it chose into temp, which the later calls use.
    QByteArray temp = native + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        fail("Cannot create file", path, systemReason(errno));
    // The reason is built by the caller before this runs, so close and unlink cannot overwrite the
    // errno it came from. fd is -1 once closed, and then it is not closed again.
    auto giveUp = [&](const char *what, const QString &reason) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        fail(what, path, reason);
    };
    // The new file gets the permissions of the one it replaces, or the usual ones.
    struct stat old {};
    if (::stat(native.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        // The umask can be read only by setting it, so it is set to 0 and put straight back. With
        // 022 the mode becomes 0666 & ~022 = 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    {
        // Unbuffered: every write reaches the file at once, and its error with it.
        QFile out;
        // DontCloseHandle leaves fd open when out goes away, since the sync and the close below
        // still need it.
        if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            giveUp("Cannot write file", out.errorString());
        // Cleared so that a value found after fill does not stem from an earlier call.
        errno = 0;
        bool filled = false;
        try {
            filled = fill(out);
        } catch (...) {
            // Out of memory while the bytes were made, say: no half file stays behind.
            out.close();
            ::close(fd);
            ::unlink(temp.constData());
            throw;
        }
        if (!filled || out.error() != QFileDevice::NoError) {
            const int error = errno;
            // errno gives the reason if set, then the device's own error; when fill only returned
            // false and neither says why, a full disk is reported.
            giveUp("Cannot write file", error ? systemReason(error)
                                              : out.error() != QFileDevice::NoError ? out.errorString()
                                                                                     : systemReason(ENOSPC));
        }
    }
    // Some file systems only say at the sync or at close that the data did not fit.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS)
        giveUp("Cannot write file", systemReason(errno));
    const int closed = ::close(fd);
    // Set before the result is looked at: close must not be repeated after a failure, as the
    // number may already belong to another file.
    fd = -1;
    if (closed != 0)
        giveUp("Cannot write file", systemReason(errno));
    if (::rename(temp.constData(), native.constData()) != 0)
        giveUp("Cannot write file", systemReason(errno));
}
