#include "formats/RtfEscape.h"

#include <charconv>
#include <cstring>

namespace {

template <size_t N> char *put(char *d, const char (&w)[N])
{
    std::memcpy(d, w, N - 1);
    return d + N - 1;
}

} // namespace

void AppendRtfEscaped(QByteArray &out, QStringView s, TRtfText kind)
{
    // The room for the longest form of every character is made once, the bytes are
    // put straight into it.
    const qsizetype was = out.size();
    out.resize(was + RtfLongestEscape * s.size());
    char *d = out.data() + was;
    const bool fontName = kind == TRtfText::FontName, memo = kind == TRtfText::Memo;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}' && !(fontName && c == ';')) {
            *d++ = char(c);
        } else if (c == '\\' || c == '{' || c == '}') {
            *d++ = '\\';
            *d++ = char(c);
        } else if (fontName && c == ';') {
            d = put(d, "\\'3b");
        } else if (c == '\t' && !fontName) {
            d = put(d, "\\tab ");
        } else if (c == QChar::LineSeparator && kind == TRtfText::Body) {
            d = put(d, "\\line ");
        } else if (memo && c == '\r' && i + 1 < s.size() && s[i + 1] == u'\n') {
            d = put(d, "\\par ");
            ++i;
        } else if (memo && c == '\n') {
            d = put(d, "\\line ");
        } else {
            // A lone CR in a memo too: the reader gives back every character as it was.
            *d++ = '\\';
            *d++ = 'u';
            d = std::to_chars(d, d + 6, c > 32767 ? int(c) - 65536 : int(c)).ptr;
            *d++ = '?';
        }
    }
    out.truncate(d - out.constData());
}
