#pragma once
// Reading of the program's pattern dialect. A pattern is checked and rewritten
// into an equivalent PCRE2 pattern (16-bit, no UTF mode, compiled with DOTALL
// and nothing else), in which every construct whose PCRE2 meaning differs from
// ours is spelled out explicitly.
#include <QString>

namespace regexpr {

enum Modifier : unsigned {
    ModI = 1,  // ASCII letters match regardless of case
    ModR = 2,  // Cyrillic ranges also hold the letters yo
    ModS = 4,  // "." matches line separators too
    ModG = 8,  // quantifiers greedy unless followed by "?"
    ModM = 16, // "^" and "$" also at line separators
    ModX = 32, // blanks and "#" comments in the pattern are ignored
};
constexpr unsigned DefaultModifiers = ModR | ModS | ModG;

// Applies letters such as "i", "-s" or "im-g" to mods. False, and mods unchanged,
// when a character other than i r s g m x (either case) or "-" occurs.
bool ApplyModifierLetters(const QString &letters, unsigned &mods);

struct Translation {
    QString pcre;       // pattern text for pcre2_compile
    int groupCount = 0; // capturing groups, numbered as in the source pattern
};

// Throws ERegExpr with the index in pattern where the fault was found.
Translation TranslatePattern(const QString &pattern, unsigned mods);

} // namespace regexpr
