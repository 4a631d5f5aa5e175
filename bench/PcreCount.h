#pragma once
// The matches of a compiled PCRE2 pattern over a text, one after another, as a
// bound's plain loop of pcre2_jit_match. Include after pcre2.h (16-bit code units).
#include <QString>

inline long CountPcreMatches(const pcre2_code *code, pcre2_match_data *match, const QString &text)
{
    long n = 0;
    PCRE2_SIZE from = 0;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    while (pcre2_jit_match(code, subject, PCRE2_SIZE(text.size()), from, 0, match, nullptr) >= 0) {
        const PCRE2_SIZE *o = pcre2_get_ovector_pointer(match);
        from = o[1] > o[0] ? o[1] : o[0] + 1;
        ++n;
    }
    return n;
}
