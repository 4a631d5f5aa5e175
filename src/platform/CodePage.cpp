#include "platform/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <clocale>

namespace {

QByteArray codeSetOverride;

const QByteArray &localeCodeSet()
{
    static const QByteArray cs = [] {
        std::setlocale(LC_CTYPE, "");
        const char *name = nl_langinfo(CODESET);
        return name && *name ? QByteArray(name) : QByteArray("UTF-8");
    }();
    return cs;
}

// Without copies: segment keys ask this for every segment, on several threads.
bool isUtf8(const QByteArray &cs)
{
    return qstricmp(cs.constData(), "UTF-8") == 0 || qstricmp(cs.constData(), "UTF8") == 0
           || IsPlainAsciiCodeSet(cs);
}

// One iconv conversion with a replacement for what cannot be converted.
class Converter {
public:
    Converter(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t cd;
};

// Converts n UTF-16 code units through cd (UTF-16LE to the code set), appending to
// out when given; a character the code set cannot hold becomes "?" there (a
// surrogate pair is one character). Returns how many did. Leaves cd reset.
qsizetype convertPiece(iconv_t cd, const char16_t *units, size_t n, QByteArray *out)
{
    qsizetype lost = 0;
    const char *in = reinterpret_cast<const char *>(units);
    size_t inLeft = n * 2;
    char buf[4096];
    auto keep = [&](const char *o) {
        if (out)
            out->append(buf, o - buf);
    };
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, const_cast<char **>(&in), &inLeft, &o, &oLeft);
        keep(o);
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one character.
            const char16_t *u = reinterpret_cast<const char16_t *>(in);
            size_t skip = 2;
            if (inLeft >= 4 && QChar::isHighSurrogate(u[0]) && QChar::isLowSurrogate(u[1]))
                skip = 4;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            ++lost;
            if (out)
                out->append('?');
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Some converters hold back a letter for a combining mark that may follow.
    char *o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    keep(o);
    return lost;
}

// Whether cd writes every ASCII character as that byte, so that ASCII can pass
// without it; a code set that is no ASCII superset (UTF-7, EBCDIC) goes through whole.
bool keepsAscii(iconv_t cd)
{
    char16_t ascii[98];
    QByteArray expected;
    for (int i = 0; i < 98; ++i) {
        ascii[i] = i < 95 ? char16_t(0x20 + i) : i == 95 ? u'\t' : i == 96 ? u'\r' : u'\n';
        expected.append(char(ascii[i]));
    }
    QByteArray out;
    return convertPiece(cd, ascii, 98, &out) == 0 && out == expected;
}

// The whole text through cd, as convertPiece. Text outside ASCII goes through in
// pieces of a few hundred characters: glibc's converter costs time in proportion to
// the piece at every character it cannot convert, which made a long Chinese text in
// a Latin code page take minutes.
qsizetype fromUtf16(iconv_t cd, const QString &text, QByteArray *out)
{
    const bool direct = keepsAscii(cd);
    const auto *u = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    constexpr qsizetype piece = 256;
    qsizetype lost = 0;
    for (qsizetype i = 0; i < n;) {
        qsizetype end = i;
        if (direct && u[i] < 0x80) {
            while (end < n && u[end] < 0x80)
                ++end;
            if (out) {
                const qsizetype had = out->size();
                out->resize(had + end - i);
                for (qsizetype k = i; k < end; ++k)
                    (*out)[had + k - i] = char(u[k]);
            }
            i = end;
            continue;
        }
        const qsizetype limit = std::min(n, i + piece);
        while (end < limit && !(direct && u[end] < 0x80))
            ++end;
        if (end < n && QChar::isHighSurrogate(u[end - 1]) && QChar::isLowSurrogate(u[end]))
            ++end; // a pair stays whole
        lost += convertPiece(cd, u + i, size_t(end - i), out);
        i = end;
    }
    return lost;
}

// Lone surrogates: the one thing UTF-8 cannot hold.
qsizetype loneSurrogates(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            ++n;
    }
    return n;
}

} // namespace

QByteArray AnsiCodeSet()
{
    const QByteArray cs = codeSetOverride.isEmpty() ? localeCodeSet() : codeSetOverride;
    return IsPlainAsciiCodeSet(cs) ? QByteArray("UTF-8") : cs;
}

bool IsPlainAsciiCodeSet(const QByteArray &codeSet)
{
    for (const char *name : {"ANSI_X3.4-1968", "ANSI_X3.4-1986", "ASCII", "US-ASCII", "646", "ISO646-US", "C", "POSIX"})
        if (qstricmp(codeSet.constData(), name) == 0)
            return true;
    return false;
}

void SetAnsiCodeSet(const QByteArray &codeSet) { codeSetOverride = codeSet; }

bool AnsiIsUtf8() { return isUtf8(codeSetOverride.isEmpty() ? localeCodeSet() : codeSetOverride); }

QByteArray ToAnsi(const QString &text)
{
    const QByteArray cs = AnsiCodeSet();
    // Lone surrogates cannot be held; Qt would write U+FFFD, the code page "?".
    if (isUtf8(cs) && loneSurrogates(text) == 0)
        return text.toUtf8();
    Converter conv(cs.constData(), "UTF-16LE");
    if (!conv.ok())
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() * 2);
    fromUtf16(conv.cd, text, &out);
    return out;
}

qsizetype UnrepresentableCount(const QString &text)
{
    const QByteArray cs = AnsiCodeSet();
    if (isUtf8(cs))
        return loneSurrogates(text);
    Converter conv(cs.constData(), "UTF-16LE");
    if (conv.ok())
        return fromUtf16(conv.cd, text, nullptr);
    // ToAnsi falls back to Latin-1, code unit by code unit.
    qsizetype lost = 0;
    for (QChar c : text)
        lost += c.unicode() > 0xFF;
    return lost;
}

QString FromAnsi(const QByteArray &bytes)
{
    const QByteArray cs = AnsiCodeSet();
    if (isUtf8(cs))
        return QString::fromUtf8(bytes);
    Converter conv("UTF-16LE", cs.constData());
    if (!conv.ok())
        return QString::fromLatin1(bytes);
    QString out;
    AppendUtf16(conv.cd, bytes, out);
    return out;
}

bool AppendUtf16(void *iconvToUtf16, const QByteArray &bytes, QString &out, bool strict)
{
    const auto cd = static_cast<iconv_t>(iconvToUtf16);
    out.reserve(out.size() + bytes.size());
    const char *in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    char buf[8192];
    auto flush = [&](char *o) {
        out.append(QStringView(reinterpret_cast<const char16_t *>(buf), (o - buf) / 2));
    };
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, const_cast<char **>(&in), &inLeft, &o, &oLeft);
        flush(o);
        if (r == size_t(-1) && errno != E2BIG) {
            // A byte sequence the code set does not define, or one cut off at the end.
            if (strict)
                return false;
            ++in;
            --inLeft;
            out.append(QChar(0xFFFD));
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Some converters hold back a character for a combining mark that may follow.
    char *o = buf;
    size_t oLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    flush(o);
    return true;
}

QByteArray AnsiLeftWidth(const QByteArray &text, int maxWidth)
{
    // Width as a double-byte code page spends bytes: the limit then holds the same
    // characters whatever code set the locale uses.
    auto width = [&](qsizetype from, qsizetype bytes) {
        return bytes == 1 && static_cast<unsigned char>(text[from]) < 0x80 ? 1 : 2;
    };
    const bool utf8 = AnsiIsUtf8();
    Converter conv("UTF-16LE", utf8 ? "UTF-8" : AnsiCodeSet().constData());
    qsizetype kept = 0;
    int used = 0;
    while (kept < text.size()) {
        qsizetype bytes = 1;
        if (utf8) {
            // A lead byte and its continuation bytes.
            while (bytes < 4 && kept + bytes < text.size()
                   && (static_cast<unsigned char>(text[kept + bytes]) & 0xC0) == 0x80)
                ++bytes;
        } else if (conv.ok()) {
            // The bytes that the converter takes for one character tell its length:
            // room for one code unit, or for a surrogate pair when that is too little.
            const char *start = text.constData() + kept;
            const char *in = start;
            for (size_t room : {2, 4}) {
                char16_t u[2];
                char *o = reinterpret_cast<char *>(u);
                size_t oLeft = room;
                size_t inLeft = size_t(text.size() - kept);
                const bool tooSmall = iconv(conv.cd, const_cast<char **>(&in), &inLeft, &o, &oLeft) == size_t(-1)
                                      && errno == E2BIG && in == start;
                iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
                if (!tooSmall)
                    break;
            }
            // Nothing taken: an invalid or incomplete byte counts as one character.
            bytes = std::max<qsizetype>(1, in - start);
        }
        const int w = width(kept, bytes);
        if (used + w > maxWidth)
            break;
        used += w;
        kept += bytes;
    }
    return text.left(kept);
}
