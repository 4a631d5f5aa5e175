/*
 * Turns a pattern into PCRE2 text in one left-to-right pass by recursive descent, checking it on
 * the way and throwing at the first fault met. ParseAlternatives reads the items of one group,
 * ParseAtom writes an item and calls back into ParseAlternatives for a nested group, and
 * ApplyQuantifier adds a repeat to the item just written. These methods share the read position
 * pos and the growing text out, so their order of calls is the order of the pattern.
 * Back-references to absent groups can be told only once the whole pattern is read, so Run patches
 * them last.
 */
#include "patterns/RegExprParser.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "patterns/RegExpr.h"

namespace regexpr {

namespace {

// Also sizes the per-group arrays and bounds the recursion, since each nested level uses up a
// group.
constexpr int MaxGroups = 14;
constexpr int MaxCountedNesting = 10;
// Eight digits make at most 99999999, which fits an int, so the conversion cannot overflow before
// MaxCount is tested.
constexpr int MaxCountDigits = 8;
constexpr int MaxCount = 65535; // the largest repeat count PCRE2 accepts

// Line separators spelled out, so PCRE2's newline settings play no part.
const QString NotLineSeparator = QStringLiteral("[^\\n\\r\\x{b}\\x{c}\\x{2028}\\x{2029}]");
// "\r\n" counts as one separator: in "a\r\nb" this matches at 0 and 3, not at 2 between the two.
const QString LineStart =
    QStringLiteral("(?:\\A|(?<=[\\n\\x{b}\\x{c}\\x{2028}\\x{2029}])|(?<=\\r)(?!\\n))");
// The mirror of LineStart: in "a\r\nb" it matches at 1 and 4, and not at 2.
const QString LineEnd =
    QStringLiteral("(?:\\z|(?=[\\r\\x{b}\\x{c}\\x{2028}\\x{2029}])|(?<!\\r)(?=\\n))");
// Needs a code unit yet excludes them all. It is a single item, so a quantifier already written
// behind it still applies to it as a whole.
const QString NeverMatches = QStringLiteral("[^\\x{0}-\\x{ffff}]");

[[noreturn]] void Fail(const QString &fault, int pos)
{
    // The position is the second marker, so a fault text must not hold a "%" with a digit itself:
    // the second arg would fill that one.
    throw ERegExpr(QStringLiteral("Invalid pattern: %1 (at index %2)").arg(fault).arg(pos), pos);
}

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

int HexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    // Also the answer for the null character that At gives past the end, so a cut-off escape fails
    // the same test as a wrong digit.
    return -1;
}

// Zero means "no modifier letter", so this serves as a test as well as a lookup.
unsigned ModifierBit(QChar c)
{
    switch (c.toLower().unicode()) {
    case u'i': return ModI;
    case u'r': return ModR;
    case u's': return ModS;
    case u'g': return ModG;
    case u'm': return ModM;
    case u'x': return ModX;
    default: return 0;
    }
}

// One character as PCRE2 pattern text, valid both inside and outside a class.
void AppendCodeUnit(QString &out, char16_t c)
{
    // Letters and digits go bare, because a backslash would turn many of them into escapes. Other
    // printable ASCII gets a backslash, which PCRE2 reads as the plain character: "." becomes
    // "\.".
    if ((c >= u'0' && c <= u'9') || IsAsciiLetter(c)) {
        out += QChar(c);
    } else if (c > 0x20 && c < 0x7f) {
        out += u'\\';
        out += QChar(c);
    } else {
        // Blanks, control characters and all beyond ASCII go by number: a space becomes "\x{20}".
        out += QStringLiteral("\\x{");
        out += QString::number(c, 16);
        out += u'}';
    }
}

// A set of code units as sorted, disjoint ranges.
class CharSet {
public:
    // Ranges are kept as they come, overlapping or not; AppendTo puts them in order. lo must not
    // be above hi.
    void Add(char16_t lo, char16_t hi) { ranges.emplace_back(lo, hi); }
    void Add(char16_t c) { ranges.emplace_back(c, c); }
    void AddDigits() { Add(u'0', u'9'); }
    void AddWord()
    {
        AddDigits();
        Add(u'A', u'Z');
        Add(u'_');
        Add(u'a', u'z');
    }
    void AddSpace()
    {
        // Vertical tab (0x0b) falls between the two ranges and stays out. PCRE2's own "\s"
        // includes it, which is why "\s" and "\S" are spelled out through this set.
        Add(u' ');
        Add(u'\t', u'\n');
        Add(u'\f', u'\r');
    }
    // Only A-Z and a-z have a second case.
    void FoldAsciiCase()
    {
        // Taken before the loop, since mirror appends to ranges: only the original ranges are
        // folded, not the copies.
        const size_t count = ranges.size();
        for (size_t i = 0; i < count; ++i) {
            // Plain copies: clang 14 cannot capture structured bindings.
            const char16_t lo = ranges[i].first, hi = ranges[i].second;
            // Adds the other case of the part of lo-hi inside from-to. "X-c" gives x-z from its
            // capitals and A-C from its small letters. Working on copies matters here too, as Add
            // may move the vector's storage.
            auto mirror = [&](char16_t from, char16_t to, int shift) {
                const char16_t a = std::max(lo, from), b = std::min(hi, to);
                if (a <= b)
                    Add(char16_t(a + shift), char16_t(b + shift));
            };
            mirror(u'A', u'Z', 32);
            mirror(u'a', u'z', -32);
        }
    }
    void AppendTo(QString &out, bool negated)
    {
        std::sort(ranges.begin(), ranges.end());
        std::vector<std::pair<char16_t, char16_t>> merged;
        for (const auto &r : ranges) {
            // Joins ranges that overlap or touch: a-f, d-k and l become a-l. An end of 0xffff plus
            // 1 gives 0x10000, which no start exceeds.
            if (!merged.empty() && r.first <= unsigned(merged.back().second) + 1)
                merged.back().second = std::max(merged.back().second, r.second);
            else
                merged.push_back(r);
        }
        // The full set is written as ".", which covers line separators only because the pattern is
        // compiled with DOTALL; its negation leaves nothing to match.
        if (merged.size() == 1 && merged[0].first == 0 && merged[0].second == 0xffff) {
            out += negated ? NeverMatches : QStringLiteral(".");
            return;
        }
        out += negated ? QStringLiteral("[^") : QStringLiteral("[");
        for (const auto &[lo, hi] : merged) {
            AppendCodeUnit(out, lo);
            if (hi != lo) {
                // Two neighbours are written side by side, "ab"; only three or more need the
                // hyphen.
                if (hi != lo + 1)
                    out += u'-';
                AppendCodeUnit(out, hi);
            }
        }
        out += u']';
    }

private:
    std::vector<std::pair<char16_t, char16_t>> ranges;
};

class Translator {
public:
    Translator(const QString &pattern, unsigned mods) : pat(pattern), n(int(pattern.size())), startMods(mods) {}

    Translation Run()
    {
        // Groups are at most 14 deep, so the recursion through groups stays shallow.
        AppendCaseChange(0, startMods);
        ParseAlternatives(startMods, -1);
        // Back to front, because the replacement is longer than the reference: "\g{5}" grows from
        // 5 to 17 characters, and going forward would shift every later outPos.
        for (auto it = refs.rbegin(); it != refs.rend(); ++it) {
            // A reference to a group the pattern does not have never matches.
            if (it->group > groupCount)
                out.replace(it->outPos, it->outLen, NeverMatches);
        }
        return {out, groupCount};
    }

private:
    // The item written last, kept so that a following quantifier can be checked against it. None
    // means the start of an alternative, NoOp a "(?...)" that wrote nothing to repeat.
    struct Item {
        enum Kind { None, Atom, Assertion, NoOp, Quantified } kind = None;
        int outStart = 0;
        bool nullable = true; // can match the empty string
        bool group = false;
        int depth = 0; // nesting of counted or lazy groups inside, this one included
    };
    // What a group passes outward: whether some alternative can match the empty string, and the
    // deepest counted or lazy nesting inside.
    struct Result {
        bool nullable;
        int depth;
    };
    // max -1 means no upper limit. question is kept apart from "{0,1}" because only a real "?" may
    // follow an operand that can match the empty string.
    struct Quantifier {
        int pos = 0;
        int min = 0, max = -1;
        bool question = false, counted = false, lazy = false;
    };
    struct BackRef {
        int outPos, outLen, group;
    };

    // A reference, so the pattern must outlive the Translator.
    const QString &pat;
    const int n;
    const unsigned startMods;
    int pos = 0;
    QString out;
    int groupCount = 0;
    // Both arrays are indexed by group number from 1; entry 0 is unused.
    bool groupClosed[MaxGroups + 1] = {};
    bool groupNullable[MaxGroups + 1] = {};
    std::vector<BackRef> refs;

    // Past the end this gives a null character, which equals none of the characters tested for, so
    // callers may look ahead without a bounds check.
    QChar At(int i) const { return i < n ? pat[i] : QChar(); }

    void SkipIgnored(unsigned mods)
    {
        if (!(mods & ModX))
            return;
        while (pos < n) {
            const QChar c = pat[pos];
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
                ++pos;
            } else if (c == u'#') {
                // Stops at the line break, which the outer loop then skips as a blank; a comment
                // on the last line runs to the end of the pattern.
                while (pos < n && pat[pos] != u'\r' && pat[pos] != u'\n')
                    ++pos;
            } else {
                break;
            }
        }
    }

    // Alternatives up to the ")" that closes the group opened at openPos (-1: the
    // whole pattern). mods is a copy: a "(?...)" change ends with the group.
    Result ParseAlternatives(unsigned mods, int openPos)
    {
        // An alternative counts as nullable until an item that must consume something is
        // committed, so an empty one, as in "(a|)", stays nullable.
        bool anyNullable = false, altNullable = true;
        int depth = 0;
        Item last;
        // Settles the last item only when the next one or the end is reached, since a quantifier
        // may still change it: "a" is not nullable, "a*" is. Resetting to None makes "a|*" a
        // fault.
        auto commit = [&] {
            if (last.kind != Item::None) {
                altNullable = altNullable && last.nullable;
                depth = std::max(depth, last.depth);
            }
            last = Item();
        };
        for (;;) {
            SkipIgnored(mods);
            if (pos >= n) {
                if (openPos >= 0)
                    Fail(QStringLiteral("unmatched \"(\""), openPos);
                break;
            }
            const QChar c = pat[pos];
            if (c == u'|') {
                commit();
                anyNullable = anyNullable || altNullable;
                altNullable = true;
                out += u'|';
                ++pos;
                continue;
            }
            // The ")" is left unread; ParseAtom, which opened the group, steps over it.
            if (c == u')') {
                if (openPos < 0)
                    Fail(QStringLiteral("unmatched \")\""), pos);
                break;
            }
            Quantifier q;
            // Must come before ParseAtom: a "{" that starts no count returns false with pos
            // unmoved, and ParseAtom then takes it as a literal.
            if (ReadQuantifier(q, mods)) {
                ApplyQuantifier(last, q, mods);
                continue;
            }
            commit();
            // mods goes by reference, so an "(?i)" changes it for the rest of this group, later
            // alternatives included.
            last = ParseAtom(mods);
        }
        // The last alternative has no "|" to settle it.
        commit();
        anyNullable = anyNullable || altNullable;
        return {anyNullable, depth};
    }

    bool ReadQuantifier(Quantifier &q, unsigned mods)
    {
        q.pos = pos;
        const QChar c = pat[pos];
        if (c == u'*') {
            q.min = 0;
            q.max = -1;
            ++pos;
        } else if (c == u'+') {
            q.min = 1;
            q.max = -1;
            ++pos;
        } else if (c == u'?') {
            q.min = 0;
            q.max = 1;
            q.question = true;
            ++pos;
        } else if (c == u'{') {
            if (!ReadCount(q))
                return false;
        } else {
            return false;
        }
        // Under x, blanks may part a quantifier from its "?": "a+ ?" is a lazy plus.
        SkipIgnored(mods);
        if (At(pos) == u'?') {
            q.lazy = true;
            ++pos;
        }
        return true;
    }

    // "{n}", "{n,}" or "{n,m}"; anything else leaves "{" a literal character.
    bool ReadCount(Quantifier &q)
    {
        int i = pos + 1;
        const int firstStart = i;
        while (i < n && IsDigit(pat[i]))
            ++i;
        const int firstLen = i - firstStart;
        if (firstLen == 0)
            return false;
        int secondStart = i, secondLen = 0;
        bool bounded = true;
        if (At(i) == u',') {
            secondStart = ++i;
            while (i < n && IsDigit(pat[i]))
                ++i;
            secondLen = i - secondStart;
            bounded = secondLen > 0;
        } else {
            // Tells "{2}" from "{2,}": without a comma secondLen is -1 and max becomes min, with a
            // bare comma it is 0 and max becomes -1.
            secondLen = -1; // "{n}"
        }
        // The form is checked before the limits, so "{123456789" without its brace is literal text
        // and no fault.
        if (At(i) != u'}')
            return false;
        if (firstLen > MaxCountDigits || secondLen > MaxCountDigits)
            Fail(QStringLiteral("repeat count of more than %1 digits").arg(MaxCountDigits), pos);
        q.min = pat.mid(firstStart, firstLen).toInt();
        q.max = secondLen < 0 ? q.min : bounded ? pat.mid(secondStart, secondLen).toInt() : -1;
        if (q.max >= 0 && q.min > q.max)
            Fail(QStringLiteral("repeat count {n,m} with n above m"), pos);
        if (q.min > MaxCount || q.max > MaxCount)
            Fail(QStringLiteral("repeat count above %1").arg(MaxCount), pos);
        q.counted = true;
        pos = i + 1;
        return true;
    }

    void ApplyQuantifier(Item &last, const Quantifier &q, unsigned mods)
    {
        if (last.kind == Item::None)
            Fail(QStringLiteral("quantifier with nothing to repeat"), q.pos);
        if (last.kind == Item::Quantified)
            Fail(QStringLiteral("quantifier after a quantifier"), q.pos);
        // "(a*)*" is refused, "(a*)?" passes.
        if (!q.question && last.nullable)
            Fail(QStringLiteral("quantifier on an operand that can match the empty string"), q.pos);
        // With g off every quantifier is lazy, and a "?" of its own does not turn it greedy again.
        const bool lazy = q.lazy || !(mods & ModG);
        // After "(?i)" only "?" gets this far, and nothing is written for it: in out it would end
        // up behind text it does not belong to.
        if (last.kind != Item::NoOp) {
            if (last.kind == Item::Assertion) {
                // "\b?" becomes "(?:\b)?". The insertion moves no recorded back-reference, since
                // the assertion is the newest text in out.
                out.insert(last.outStart, QStringLiteral("(?:"));
                out += u')';
            }
            if (!q.counted)
                out += q.question ? u'?' : q.min == 0 ? u'*' : u'+';
            else if (q.max == q.min)
                out += QStringLiteral("{%1}").arg(q.min);
            else if (q.max < 0)
                out += QStringLiteral("{%1,}").arg(q.min);
            else
                out += QStringLiteral("{%1,%2}").arg(q.min).arg(q.max);
            if (lazy)
                out += u'?';
            // Only groups add a level, and only when counted or lazy: "((a){2}){3}" reaches depth
            // 2, while "((a)*)*" would add none. The tenth level passes, the eleventh fails.
            if (last.group && (q.counted || lazy) && ++last.depth > MaxCountedNesting)
                Fail(QStringLiteral("counted or lazy groups nested more than %1 deep").arg(MaxCountedNesting),
                     q.pos);
        }
        if (q.min == 0)
            last.nullable = true;
        last.kind = Item::Quantified;
    }

    Item ParseAtom(unsigned &mods)
    {
        Item it;
        it.kind = Item::Atom;
        it.outStart = int(out.size());
        it.nullable = false;
        const int start = pos;
        const QChar c = pat[pos];
        switch (c.unicode()) {
        case u'(': {
            if (At(pos + 1) == u'?') {
                ParseSpecialGroup(mods);
                it.kind = Item::NoOp;
                it.nullable = true;
                return it;
            }
            if (groupCount == MaxGroups)
                Fail(QStringLiteral("more than %1 groups").arg(MaxGroups), start);
            // Numbered by opening parenthesis, as PCRE2 does. No other place writes a capturing
            // "(", so the numbers agree on both sides.
            const int g = ++groupCount;
            ++pos;
            out += u'(';
            // Returns only with pos on the matching ")", because running out of pattern throws.
            const Result inner = ParseAlternatives(mods, start);
            ++pos; // ")"
            out += u')';
            // Set only after the contents are read, so the "\1" in "(a\1)" still sees an open
            // group.
            groupClosed[g] = true;
            groupNullable[g] = inner.nullable;
            it.group = true;
            it.nullable = inner.nullable;
            it.depth = inner.depth;
            return it;
        }
        case u'[':
            ParseClass(mods);
            return it;
        case u'.':
            ++pos;
            out += (mods & ModS) ? QStringLiteral(".") : NotLineSeparator;
            return it;
        case u'^':
        case u'$':
            ++pos;
            it.kind = Item::Assertion;
            it.nullable = true;
            // Without m these hold at the very ends only; "\z", unlike PCRE2's "$", does not match
            // before a final line break.
            if (mods & ModM)
                out += c == u'^' ? LineStart : LineEnd;
            else
                out += c == u'^' ? QStringLiteral("\\A") : QStringLiteral("\\z");
            return it;
        case u'\\':
            ParseEscape(it);
            return it;
        default:
            // A stray "]" or "}" and a "{" that starts no count come here too, and so do blanks
            // and "#" when x is off.
            ++pos;
            AppendCodeUnit(out, c.unicode());
            return it;
        }
    }

    // Letters under i are given as they stand, with PCRE2's own caseless matching
    // switched as our i is: one caseless compare, which its start-of-match search
    // knows too, where "[aA]" per letter was slower. Without UTF or UCP and with its
    // built-in tables, PCRE2's caseless matching gives a second case to A-Z and a-z
    // only, exactly as our i; and "(?i)" and "(?-i)" hold to the end of their group,
    // over later alternatives too, as ours do.
    void AppendCaseChange(unsigned before, unsigned after)
    {
        // Of the modifiers only i reaches PCRE2; the others are worked into the text during
        // translation.
        if ((before ^ after) & ModI)
            out += (after & ModI) ? QStringLiteral("(?i)") : QStringLiteral("(?-i)");
    }

    // "(?" seen at pos: a comment or a change of modifiers; both match nothing.
    void ParseSpecialGroup(unsigned &mods)
    {
        const int start = pos;
        pos += 2;
        if (At(pos) == u'#') {
            // The comment ends at the first ")"; it cannot hold one, even behind a backslash.
            const int close = int(pat.indexOf(u')', pos));
            if (close < 0)
                Fail(QStringLiteral("comment without its closing \")\""), start);
            pos = close + 1;
            return;
        }
        int end = pos;
        while (end < n && (pat[end] == u'-' || ModifierBit(pat[end])))
            ++end;
        if (end >= n)
            Fail(QStringLiteral("unmatched \"(\""), start);
        // Groups such as "(?:" or "(?=" end here, with the index of the character after "?".
        if (pat[end] != u')')
            Fail(QStringLiteral("unsupported construct after \"(?\""), end);
        const unsigned before = mods;
        // The result needs no test, since the scan above let only "-" and modifier letters
        // through. An empty "(?)" changes nothing.
        ApplyModifierLetters(pat.mid(pos, end - pos), mods);
        AppendCaseChange(before, mods);
        pos = end + 1;
    }

    // "\x" seen, pos after the "x". Two hex digits, or hex digits in braces.
    char16_t ReadHex(int escapeStart)
    {
        if (At(pos) == u'{') {
            int i = pos + 1;
            unsigned value = 0;
            while (i < n && HexValue(pat[i]) >= 0) {
                // The cap keeps a long run of digits from overflowing, yet stays above 0xffff so
                // that the check below still refuses it. Leading zeros do no harm.
                value = std::min(value * 16 + unsigned(HexValue(pat[i])), 0x10000u);
                ++i;
            }
            if (i == pos + 1 || At(i) != u'}' || value > 0xffff)
                Fail(QStringLiteral("bad \\x escape"), escapeStart);
            pos = i + 1;
            return char16_t(value);
        }
        const int hi = HexValue(At(pos)), lo = HexValue(At(pos + 1));
        if (hi < 0 || lo < 0)
            Fail(QStringLiteral("bad \\x escape"), escapeStart);
        pos += 2;
        return char16_t(hi * 16 + lo);
    }

    // Escapes that name one character wherever they stand; -1 for the others.
    static int ControlEscape(QChar e)
    {
        switch (e.unicode()) {
        case u't': return 0x09;
        case u'n': return 0x0a;
        case u'r': return 0x0d;
        case u'f': return 0x0c;
        case u'a': return 0x07;
        case u'e': return 0x1b;
        default: return -1;
        }
    }

    void ParseEscape(Item &it)
    {
        const int start = pos;
        if (pos + 1 >= n)
            Fail(QStringLiteral("backslash at the end of the pattern"), start);
        const QChar e = pat[pos + 1];
        pos += 2;
        auto assertion = [&](const QString &text) {
            it.kind = Item::Assertion;
            it.nullable = true;
            out += text;
        };
        auto set = [&](void (CharSet::*add)(), bool negated) {
            CharSet s;
            (s.*add)();
            s.AppendTo(out, negated);
        };
        switch (e.unicode()) {
        case u'A': assertion(QStringLiteral("\\A")); return;
        // Not PCRE2's "\Z", which would also match before a final line break.
        case u'Z': assertion(QStringLiteral("\\z")); return;
        // PCRE2's own forms where they mean exactly ours: without UTF or UCP and with
        // its built-in tables, its word characters are 0-9, A-Z, a-z and "_", and
        // its digits 0-9. Its "\b" is a single test where two lookarounds were slow.
        case u'b': assertion(QStringLiteral("\\b")); return;
        case u'B': assertion(QStringLiteral("\\B")); return;
        case u'w': out += QStringLiteral("\\w"); return;
        case u'W': out += QStringLiteral("\\W"); return;
        case u'd': out += QStringLiteral("\\d"); return;
        case u'D': out += QStringLiteral("\\D"); return;
        case u's': set(&CharSet::AddSpace, false); return;
        case u'S': set(&CharSet::AddSpace, true); return;
        case u'x': AppendCodeUnit(out, ReadHex(start)); return;
        default: break;
        }
        if (const int control = ControlEscape(e); control >= 0) {
            AppendCodeUnit(out, char16_t(control));
        } else if (e >= u'1' && e <= u'9') {
            // One digit only, so "\12" is group 1 followed by a literal "2", and g stays within
            // the arrays. "(a)\1*" is accepted, "(a*)\1*" is not.
            const int g = e.unicode() - u'0';
            // A group not yet closed may still turn out to match nothing.
            it.nullable = g > groupCount || !groupClosed[g] || groupNullable[g];
            const int at = int(out.size());
            // The braces keep a digit that follows in the pattern from joining the group number.
            out += QStringLiteral("\\g{%1}").arg(g);
            // Whether the group exists is not known yet, as it may open further on; Run decides.
            refs.push_back({at, int(out.size()) - at, g});
        } else {
            // Any other escaped character stands for itself, "\0" included.
            AppendCodeUnit(out, e.unicode());
        }
    }

    // One member of a class: a character (result >= 0) or a set added to s (-1).
    int ReadClassMember(CharSet &s, int classStart)
    {
        const QChar c = pat[pos];
        if (c != u'\\') {
            ++pos;
            return c.unicode();
        }
        const int start = pos;
        if (pos + 1 >= n)
            Fail(QStringLiteral("unmatched \"[\""), classStart);
        const QChar e = pat[pos + 1];
        pos += 2;
        // Only these three name sets inside a class; "\b" or "\W" here gives the plain letter.
        switch (e.unicode()) {
        case u'd': s.AddDigits(); return -1;
        case u's': s.AddSpace(); return -1;
        case u'w': s.AddWord(); return -1;
        case u'x': return ReadHex(start);
        default: break;
        }
        const int control = ControlEscape(e);
        return control >= 0 ? control : e.unicode();
    }

    void ParseClass(unsigned mods)
    {
        const int start = pos;
        ++pos;
        bool negated = false;
        if (At(pos) == u'^') {
            negated = true;
            ++pos;
        }
        CharSet s;
        bool first = true;
        for (;;) {
            if (pos >= n)
                Fail(QStringLiteral("unmatched \"[\""), start);
            // A "]" right after "[" or "[^" is a member: "[]a]" holds "]" and "a". A class
            // therefore always has a member, and AppendTo never faces an empty set.
            if (pat[pos] == u']' && !first) {
                ++pos;
                break;
            }
            first = false;
            const int memberStart = pos;
            const int lo = ReadClassMember(s, start);
            if (lo < 0)
                continue;
            // A "-" just before the closing "]" starts no range; the next round reads it as a
            // member, so "[a-]" holds "a" and "-".
            if (At(pos) != u'-' || pos + 1 >= n || pat[pos + 1] == u']') {
                s.Add(char16_t(lo));
                continue;
            }
            ++pos; // "-"
            const int hi = ReadClassMember(s, start);
            if (hi < 0) { // "a-\d": the "-" is an ordinary member
                s.Add(char16_t(lo));
                s.Add(u'-');
                continue;
            }
            AddRange(s, char16_t(lo), char16_t(hi), mods, memberStart);
        }
        // Folding comes before negation: "[^a]" under i then excludes "A" as well.
        if (mods & ModI)
            s.FoldAsciiCase();
        s.AppendTo(out, negated);
    }

    static void AddRange(CharSet &s, char16_t lo, char16_t hi, unsigned mods, int at)
    {
        const bool cyrillic = mods & ModR;
        // This range runs backwards (0x430 to 0x42f), so it must be caught before the order check
        // below, which refuses it when r is off. The two letters yo, 0x401 and 0x451, lie outside
        // 0x410-0x44f and are added singly.
        if (cyrillic && lo == 0x430 && hi == 0x42f) { // small a to capital YA: both alphabets
            s.Add(0x410, 0x44f);
            s.Add(0x401);
            s.Add(0x451);
            return;
        }
        if (hi < lo)
            Fail(QStringLiteral("range whose end comes before its start"), at);
        s.Add(lo, hi);
        // Only the whole alphabet, small or capital, gains its yo; a partial range stays as
        // written.
        if (cyrillic && lo == 0x430 && hi == 0x44f)
            s.Add(0x451);
        if (cyrillic && lo == 0x410 && hi == 0x42f)
            s.Add(0x401);
    }
};

} // namespace

bool ApplyModifierLetters(const QString &letters, unsigned &mods)
{
    // Worked on as a copy, so that an unknown letter leaves mods untouched.
    unsigned changed = mods;
    bool off = false;
    for (const QChar c : letters) {
        if (c == u'-') {
            off = true;
            continue;
        }
        const unsigned bit = ModifierBit(c);
        if (!bit)
            return false;
        // A "-" holds for all letters after it. From the defaults, 14, "im-g" goes to 15, 31 and
        // then 23.
        changed = off ? changed & ~bit : changed | bit;
    }
    mods = changed;
    return true;
}

Translation TranslatePattern(const QString &pattern, unsigned mods)
{
    // A Translator serves for one Run, since pos, out and the group counts are not reset.
    return Translator(pattern, mods).Run();
}

} // namespace regexpr
