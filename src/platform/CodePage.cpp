#include "platform/CodePage.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <clocale>

namespace {

QByteArray codeSetOverride;

QByteArray localeCodeSet()
{
    static const QByteArray cs = [] {
        std::setlocale(LC_CTYPE, "");
        const char *name = nl_langinfo(CODESET);
        QByteArray n = name && *name ? QByteArray(name) : QByteArray("UTF-8");
        // The C locale says ANSI_X3.4-1968; take it as plain ASCII.
        return n;
    }();
    return cs;
}

bool isUtf8(const QByteArray &cs)
{
    QByteArray n = cs.toUpper();
    return n == "UTF-8" || n == "UTF8";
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

} // namespace

QByteArray AnsiCodeSet() { return codeSetOverride.isEmpty() ? localeCodeSet() : codeSetOverride; }

void SetAnsiCodeSet(const QByteArray &codeSet) { codeSetOverride = codeSet; }

bool AnsiIsUtf8() { return isUtf8(AnsiCodeSet()); }

QByteArray ToAnsi(const QString &text)
{
    const QByteArray cs = AnsiCodeSet();
    if (isUtf8(cs)) {
        // Lone surrogates cannot be held; Qt would write U+FFFD, the code page "?".
        bool lone = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                lone = true;
                break;
            }
        }
        if (!lone)
            return text.toUtf8();
    }
    Converter conv(cs.constData(), "UTF-16LE");
    if (!conv.ok())
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() * 2);
    // Convert character by character only where a character fails.
    const char *in = reinterpret_cast<const char *>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    char buf[4096];
    while (inLeft > 0) {
        char *o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(conv.cd, const_cast<char **>(&in), &inLeft, &o, &oLeft);
        out.append(buf, o - buf);
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: skip one character (a surrogate pair counts as one).
            const char16_t *u = reinterpret_cast<const char16_t *>(in);
            size_t skip = 2;
            if (inLeft >= 4 && QChar::isHighSurrogate(u[0]) && QChar::isLowSurrogate(u[1]))
                skip = 4;
            in += skip;
            inLeft -= std::min(skip, inLeft);
            out.append('?');
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char *o = buf;
    size_t oLeft = sizeof buf;
    iconv(conv.cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf, o - buf);
    return out;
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

QByteArray AnsiLeft(const QByteArray &text, int maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    if (maxBytes <= 0)
        return {};
    const QByteArray cs = AnsiCodeSet();
    if (isUtf8(cs)) {
        int n = maxBytes;
        // Back up to the start of the character that the cut would split.
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        return text.left(n);
    }
    // Other code pages: keep whole characters as the converter sees them.
    Converter conv("UTF-16LE", cs.constData());
    if (!conv.ok())
        return text.left(maxBytes);
    const char *in = text.constData();
    size_t inLeft = size_t(text.size());
    qsizetype kept = 0;
    while (inLeft > 0) {
        // Feed growing prefixes: the bytes consumed by one character tell its length.
        char16_t u[2];
        char *o = reinterpret_cast<char *>(u);
        size_t oLeft = 2;
        const char *start = in;
        size_t r = iconv(conv.cd, const_cast<char **>(&in), &inLeft, &o, &oLeft);
        (void)r;
        qsizetype used = in - start;
        if (used == 0) {
            // Invalid or incomplete byte: counts as one character of one byte.
            ++in;
            --inLeft;
            used = 1;
        }
        if (kept + used > maxBytes)
            break;
        kept += used;
    }
    return text.left(kept);
}
