#include "formats/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <memory>
#include <optional>
#include <sys/file.h>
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

// Line breaks in text as SplitLines counts them: CR LF, lone CR, lone LF.
qsizetype lineBreaks(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++n;
    }
    return n;
}

// Whether bytes without a mark are UTF-16, and then whether big-endian. 8-bit text
// holds no NUL, while UTF-16 has one in every ASCII character (CR, LF, space,
// Latin letters), at the odd bytes for little-endian and the even ones for
// big-endian. The order is told by the spaces, tabs and line breaks it gives, as
// these do not arise from the other order (U+0A00, U+2000 ... are rare), and, in
// text without them, by the ASCII characters; then the sample must read as sound
// text: few controls or broken surrogate pairs, and not mostly pairs of ASCII
// bytes, which is 8-bit text that happens to hold a NUL. An odd number of bytes is
// no UTF-16.
std::optional<bool> unmarkedUtf16(const QByteArray &bytes)
{
    const qsizetype n = std::min<qsizetype>(bytes.size(), 1 << 16) & ~qsizetype(1);
    if (bytes.size() % 2 != 0 || n == 0 || !std::memchr(bytes.constData(), 0, size_t(n)))
        return std::nullopt;
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    auto isSpace = [](uint u) { return u == 0x09 || u == 0x0A || u == 0x0D || u == 0x20; };
    auto isAsciiText = [&](uint u) { return isSpace(u) || (u > 0x20 && u < 0x7F); };
    qsizetype spaces[2] = {0, 0}, ascii[2] = {0, 0}; // [0] little-endian, [1] big-endian
    for (qsizetype i = 0; i < n; i += 2) {
        const uint le = p[i] | p[i + 1] << 8, be = p[i] << 8 | p[i + 1];
        spaces[0] += isSpace(le);
        spaces[1] += isSpace(be);
        ascii[0] += isAsciiText(le);
        ascii[1] += isAsciiText(be);
    }
    int order;
    if (spaces[0] != spaces[1] && std::min(spaces[0], spaces[1]) * 8 <= std::max(spaces[0], spaces[1]))
        order = spaces[1] > spaces[0];
    else if (ascii[0] != ascii[1] && std::min(ascii[0], ascii[1]) * 4 <= std::max(ascii[0], ascii[1]))
        order = ascii[1] > ascii[0];
    else
        return std::nullopt;
    const bool big = order == 1;
    qsizetype units = n / 2, broken = 0, wide = 0, bytePairs = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        const uchar hi = p[i + !big], lo = p[i + big];
        const uint u = uint(hi) << 8 | lo;
        if (u == 0)
            continue; // a NUL cuts the text; that is said elsewhere
        if (QChar::isHighSurrogate(u)) {
            const bool last = i + 2 >= n;
            const uint next = last ? 0 : (uint(p[i + 2 + !big]) << 8 | p[i + 2 + big]);
            if (!last && !QChar::isLowSurrogate(next))
                ++broken;
            i += 2;
            ++wide;
            continue;
        }
        if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && !isSpace(u))
            || (u >= 0x7F && u < 0xA0))
            ++broken;
        if (hi != 0) {
            ++wide;
            bytePairs += isAsciiText(hi) && isAsciiText(lo);
        }
    }
    if (broken * 50 > units)
        return std::nullopt;
    if (bytePairs > 0 && bytePairs >= ascii[order] && bytePairs * 3 > wide * 2)
        return std::nullopt;
    return big;
}

bool isLatinFamily(const QByteArray &codeSet)
{
    const QByteArray n = codeSet.toUpper();
    return n == "ISO-8859-1" || n == "ISO-8859-15" || n == "WINDOWS-1252";
}

// How many characters of an 8-bit reading real text seldom has: C1 controls and
// U+FFFD; a sign between two letters, where only an apostrophe, a middle dot or a
// soft hyphen, a dash or an ellipsis belong (Latin-1 read from ISO-8859-2 gives
// "za¿ó³æ"); and, when runs
// count, the third and later of consecutive characters outside ASCII, since Latin
// scripts mix their accented letters with plain ones ("ÖÐÎÄ" is Chinese).
qsizetype misfits(const QString &text, bool runs)
{
    qsizetype bad = 0, run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() < 0x80) {
            run = 0;
            continue;
        }
        ++run;
        if ((c.unicode() < 0xA0) || c.unicode() == 0xFFFD) {
            ++bad;
        } else if (runs && run > 2) {
            ++bad;
        } else if (!c.isLetter() && i > 0 && i + 1 < text.size() && text[i - 1].isLetter() && text[i + 1].isLetter()) {
            const char16_t u = c.unicode();
            if (u != 0x2019 && u != 0x2018 && u != 0x00B7 && u != 0x00AD && u != 0x00B4 && u != 0x2013
                && u != 0x2014 && u != 0x2026)
                ++bad;
        }
    }
    return bad;
}

// bytes read as UTF-8 when they are UTF-8 but for a few bytes (a stray byte, a
// character cut at the end of the file): at least as many characters outside ASCII
// read well as bytes do not. Latin and CJK code pages give far more broken sequences
// than sound ones, as their letters are seldom followed by the bytes 0x80-0xBF.
std::optional<QString> nearlyUtf8(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    qsizetype sound = 0, broken = 0;
    for (QChar c : text) {
        if (c.unicode() == 0xFFFD)
            ++broken;
        else if (c.unicode() >= 0x80)
            ++sound;
    }
    if (broken == 0 || sound < broken)
        return std::nullopt;
    return text;
}

// How many bytes are Windows-1252's quotation marks and dashes (0x91-0x97) standing
// where punctuation stands: with an ASCII character on either side ("He’s", " — ",
// "‘you"). A detector reads an English text whose only bytes outside ASCII are these
// as accented letters ("Heís" in MAC-CENTRALEUROPE); letters of a real Central
// European text mostly stand next to other accented letters, or are other bytes.
qsizetype typographicBytes(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype count = 0;
    for (qsizetype i = 0; i < n; ++i)
        count += p[i] >= 0x91 && p[i] <= 0x97 && (i == 0 || p[i - 1] < 0x80) && (i + 1 == n || p[i + 1] < 0x80);
    return count;
}

// The detector's answer counts over a plausible Latin reading only with this many
// bytes outside ASCII; on fewer it guesses (ISO-8859-2 for "naïve").
constexpr qsizetype ConfidentBytes = 16;

// 8-bit text (no NUL) that the code page may not hold. In order: the code page;
// UTF-8 with U+FFFD for its few broken bytes; Windows-1252 when most bytes outside
// ASCII are its punctuation and its reading is plausible; the detector's answer
// when it is confident (enough bytes outside ASCII, and a
// reading at least as plausible as the Latin one); Windows-1252 (or the Latin
// code page the detector names) when its letters make a plausible mix; the
// detector's answer when its reading is plausible; either of them when it is
// merely valid; the code page with U+FFFD for what it cannot read.
QString decodeEightBit(const QByteArray &eight, QString &encoding)
{
    const QByteArray codeSet = AnsiCodeSet();
    if (std::optional<QString> t = decodeStrict(eight, codeSet)) {
        encoding = QString::fromLatin1(codeSet);
        return *t;
    }
    if (std::optional<QString> t = nearlyUtf8(eight)) {
        encoding = QStringLiteral("UTF-8 (invalid bytes replaced)");
        return *t;
    }
    qsizetype high = 0;
    for (char c : eight)
        high += static_cast<uchar>(c) >= 0x80;
    if (typographicBytes(eight) * 2 > high) {
        if (std::optional<QString> t = decodeStrict(eight, "WINDOWS-1252"); t && misfits(*t, true) * 10 <= high) {
            encoding = QStringLiteral("WINDOWS-1252");
            return *t;
        }
    }
    const QByteArray detected = DetectEncoding(eight).toUpper();
    const QByteArray latinName = isLatinFamily(detected) ? detected : QByteArray("WINDOWS-1252");
    const std::optional<QString> latin = decodeStrict(eight, latinName);
    std::optional<QString> other;
    if (!detected.isEmpty() && detected != codeSet.toUpper() && !isLatinFamily(detected))
        other = decodeStrict(eight, detected);
    auto take = [&](const QByteArray &name, const QString &text) {
        encoding = QString::fromLatin1(name);
        return text;
    };
    const qsizetype latinMisfits = latin ? misfits(*latin, true) : high + 1;
    const bool latinPlausible = latin && latinMisfits * 10 <= high;
    if (other) {
        // A single-byte code set gives one character per byte.
        const bool singleByte = other->size() == eight.size();
        const qsizetype otherMisfits = singleByte ? misfits(*other, false) : 0;
        const bool otherPlausible = otherMisfits * 10 <= high;
        const bool confident = detected == "UTF-8"
                               || (high >= ConfidentBytes
                                   && (singleByte ? otherPlausible && otherMisfits <= latinMisfits : !latinPlausible));
        if (confident || (!latinPlausible && otherPlausible))
            return take(detected, *other);
    }
    if (latin)
        return take(latinName, *latin);
    if (other)
        return take(detected, *other);
    encoding = QString::fromLatin1(codeSet) + QStringLiteral(" (invalid bytes replaced)");
    return FromAnsi(eight);
}

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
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
    from = std::max<qsizetype>(0, from - 1024);
    const qsizetype n = std::min<qsizetype>(bytes.size() - from, 1 << 20);
    if (uchardet_handle_data(det.get(), bytes.constData() + from, size_t(n)) != 0)
        return {};
    uchardet_data_end(det.get());
    const char *name = uchardet_get_charset(det.get());
    return name ? QByteArray(name) : QByteArray();
}

QString DecodeTextFile(const QByteArray &bytes)
{
    TTextFileInfo info;
    return DecodeTextFile(bytes, info);
}

QString DecodeTextFile(const QByteArray &bytes, QString *encoding)
{
    TTextFileInfo info;
    QString text = DecodeTextFile(bytes, info);
    if (encoding)
        *encoding = info.encoding;
    return text;
}

QString DecodeTextFile(const QByteArray &bytes, TTextFileInfo &info)
{
    info = TTextFileInfo();
    QString text;
    bool cut = false;
    if (bytes.startsWith("\xFF\xFE")) {
        info.encoding = QStringLiteral("UTF-16LE");
        text = utf16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        info.encoding = QStringLiteral("UTF-16BE");
        text = utf16(bytes, 2, true);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        info.encoding = QStringLiteral("UTF-8 (BOM)");
        text = QString::fromUtf8(bytes.mid(3));
    } else if (const std::optional<bool> bigEndian = unmarkedUtf16(bytes)) {
        info.encoding = *bigEndian ? QStringLiteral("UTF-16BE") : QStringLiteral("UTF-16LE");
        text = utf16(bytes, 0, *bigEndian);
    } else {
        // 8-bit text cannot hold a NUL: cut before decoding, so that a multibyte code
        // set never takes the NUL into a character.
        const qsizetype nul = bytes.indexOf('\0');
        cut = nul >= 0;
        text = decodeEightBit(cut ? bytes.left(nul) : bytes, info.encoding);
    }
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) {
        text.truncate(nul);
        cut = true;
    }
    if (cut)
        info.nulLine = lineBreaks(text) + 1;
    return text;
}

QStringList SplitLines(const QString &text) { return splitLines(text); }

QList<QByteArray> SplitLines(const QByteArray &text) { return splitLines(text); }

QByteArray EncodeUnicodeLines(const QStringList &lines)
{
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

QByteArray ReadWholeFile(const QString &path, qint64 maxBytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("Cannot open file", path, f.errorString());
    const QString tooLarge = QStringLiteral("It is larger than %1, the most the program reads")
                                 .arg(maxBytes % (1 << 20) == 0 ? QStringLiteral("%1 MB").arg(maxBytes >> 20)
                                                                : QStringLiteral("%1 bytes").arg(maxBytes));
    // A device or pipe has no size to check beforehand: the reading stops instead.
    const bool sized = !f.isSequential() && f.size() > 0;
    if (sized && f.size() > maxBytes)
        fail("Cannot open file", path, tooLarge);
    const qint64 size = sized ? f.size() : 0;
    QByteArray bytes;
    // One byte more than the file holds shows that it ends there (or has grown).
    if (sized)
        bytes.reserve(size + 1);
    for (;;) {
        // The rest of a known size, else twice what was read so far (at least 64 KB).
        const qint64 want = sized && bytes.size() <= size ? size + 1 - bytes.size()
                                                           : std::max<qint64>(bytes.size(), 1 << 16);
        const qint64 room = std::min<qint64>(want, maxBytes + 1 - bytes.size());
        const qsizetype had = bytes.size();
        bytes.resize(had + room);
        const qint64 got = f.read(bytes.data() + had, room);
        if (got < 0)
            fail("Cannot read file", path, f.errorString());
        bytes.resize(had + got);
        if (bytes.size() > maxBytes)
            fail("Cannot open file", path, tooLarge);
        if (got == 0)
            break;
    }
    return bytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    WriteWholeFile(path, [&bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); });
}

namespace {

// A replacement is written as "name.velmora-" and mkstemp's six letters and digits
// beside its target: a name no user gives a file, so that what a killed save left
// can be told from anything else in the folder.
constexpr QByteArrayView stagedMark = ".velmora-";

bool stagedName(QByteArrayView name, QByteArrayView prefix)
{
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    const QByteArrayView tail = name.sliced(prefix.size());
    return std::all_of(tail.begin(), tail.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Removes the replacements of target that saves killed half way left behind: only
// files of the exact name, plain files of this user's, last written before this save
// began (the file system's coarse clock, as the files' times) and locked by no writer
// (every writer holds its replacement locked until it is renamed or removed).
void removeStaleReplacements(const QByteArray &target, const timespec &started)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray prefix = target.mid(slash + 1) + stagedMark.toByteArray();
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (!stagedName(entry->d_name, prefix))
            continue;
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        const bool older = ::fstat(fd, &st) == 0 && (st.st_mtim.tv_sec < started.tv_sec ||
                                                      (st.st_mtim.tv_sec == started.tv_sec &&
                                                       st.st_mtim.tv_nsec < started.tv_nsec));
        if (older && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

} // namespace

TStagedFile::TStagedFile(const QString &path, const QByteArray &bytes)
    : TStagedFile(path, [&bytes](QIODevice &out) { return out.write(bytes) == bytes.size(); })
{
}

TStagedFile::TStagedFile(const QString &path, const std::function<bool(QIODevice &)> &fill) : path(path)
{
    // Written by hand rather than through QSaveFile: on a full disk QSaveFile can
    // report a small file as written (the failing flush is lost) and mostly says
    // "Unknown error"; errno says what happened.
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &started);
    QString target = path;
    if (const QFileInfo link(path); link.isSymLink() && link.exists())
        target = link.canonicalFilePath(); // the file the link points to is replaced, the link stays
    native = QFile::encodeName(target);
    removeStaleReplacements(native, started);
    temp = native + stagedMark.toByteArray() + "XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        fail("Cannot create file", path, systemReason(errno));
    ::flock(fd, LOCK_EX);
    lock = ::dup(fd);
    auto giveUp = [&](const char *what, const QString &reason) {
        if (fd >= 0)
            ::close(fd);
        discard();
        fail(what, path, reason);
    };
    // The new file gets the permissions of the one it replaces, or the usual ones.
    struct stat old {};
    if (::stat(native.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    {
        // Unbuffered: every write reaches the file at once, and its error with it.
        QFile out;
        if (!out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
            giveUp("Cannot write file", out.errorString());
        errno = 0;
        bool filled = false;
        try {
            filled = fill(out);
        } catch (...) {
            // Out of memory while the bytes were made, say: no half file stays behind.
            out.close();
            ::close(fd);
            discard();
            throw;
        }
        if (!filled || out.error() != QFileDevice::NoError) {
            const int error = errno;
            giveUp("Cannot write file", error ? systemReason(error)
                                              : out.error() != QFileDevice::NoError ? out.errorString()
                                                                                     : systemReason(ENOSPC));
        }
    }
    // Some file systems only say at the sync or at close that the data did not fit.
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS)
        giveUp("Cannot write file", systemReason(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        giveUp("Cannot write file", systemReason(errno));
}

TStagedFile::~TStagedFile() { discard(); }

void TStagedFile::discard()
{
    if (!temp.isEmpty())
        ::unlink(temp.constData());
    temp.clear();
    if (lock >= 0)
        ::close(lock);
    lock = -1;
}

void TStagedFile::Commit()
{
    if (::rename(temp.constData(), native.constData()) != 0) {
        const int error = errno;
        discard();
        fail("Cannot write file", path, systemReason(error));
    }
    temp.clear();
    discard();
}

void WriteWholeFile(const QString &path, const std::function<bool(QIODevice &)> &fill)
{
    TStagedFile(path, fill).Commit();
}
