/*
 * Holds TRegExpr to its own regular expression dialect, mostly through tables of pattern,
 * modifiers, subject and expected result. Render runs the search loop and turns the matches, or
 * the position of an error, into one string, which CheckAll compares with the table. RenderPcre
 * does the same for a plain PCRE2 pattern, so that short forms can be checked against spelled-out
 * ones. Other tests use TRegExpr directly for errors, limits and replacement. Setting a pattern or
 * modifiers reports nothing: errors come with a search.
 */
#include <gtest/gtest.h>

// Has to come before pcre2.h, which picks the names it declares by this width. With 16, QString's
// UTF-16 units are passed without conversion and offsets come back as QString indexes.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QFile>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

#include "patterns/RegExpr.h"
#include "patterns/RegExprParser.h"

namespace {

QString U(const char16_t *s) { return QString::fromUtf16(s); }

// Every match of pattern in subject, as "pos:text/group1/group2..." joined by
// ";" ("-" for a group that took no part), or "!index" for an error.
std::string Render(const QString &pattern, const QString &mods, const QString &subject)
{
    TRegExpr re;
    re.SetExpression(pattern);
    re.SetModifiers(mods);
    QStringList out;
    try {
        // The cap of 100 ends the loop even if ExecNext failed to move on. No match at all gives
        // an empty string, unlike an empty match at the start, which gives "0:".
        for (bool ok = re.Exec(subject); ok && out.size() < 100; ok = re.ExecNext()) {
            QString m = QString::number(re.MatchPos()) + ":" + re.Match();
            for (int g = 1; g <= re.SubExprCount(); ++g)
                m += "/" + (re.MatchPos(g) < 0 ? QString("-") : re.Match(g));
            out << m;
        }
    } catch (const ERegExpr &e) {
        return "!" + std::to_string(e.Position);
    }
    return out.join(";").toStdString();
}

struct Case {
    const char16_t *pattern;
    const char16_t *mods;
    const char16_t *subject;
    const char16_t *expected;
};

void CheckAll(std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(Render(U(c.pattern), U(c.mods), U(c.subject)), U(c.expected).toStdString())
            << "pattern " << U(c.pattern).toStdString() << " mods " << U(c.mods).toStdString();
}

} // namespace

// An empty modifier string leaves r, s and g on and i and m off; "-" turns a letter off. With r,
// [а-Я] takes both cases; without it the range would run from U+0430 down to U+042F, so it is an
// error at 1, where the range begins.
TEST(RegExpr, Modifiers)
{
    // (a(?i)b)c on "aBC aBc" shows where an inline modifier ends: c stands outside the group and
    // stays case-sensitive, so the try at 0 fails on C and the one at 4 matches. In a(?i)b|c the
    // modifier reaches the next alternative, so "C" matches.
    CheckAll({
        // i folds ASCII letters only, in literals, classes and back references
        {u"abc", u"i", u"xABc", u"1:ABc"},
        {u"é", u"i", u"É", u""},
        {u"д", u"i", u"Д", u""},
        {u"[a-c]+", u"i", u"xAbC", u"1:AbC"},
        {u"[^a]+", u"i", u"aAbB", u"2:bB"},
        {u"(a)\\1", u"i", u"aA", u"0:aA/a"},
        {u"(é)\\1", u"i", u"éÉ", u""},
        {u"(a)\\1", u"", u"aA", u""},
        // r: the Cyrillic ranges take in yo
        {u"[а-я]+", u"", u"яёа", u"0:яёа"},
        {u"[а-я]+", u"-r", u"яёа", u"0:я;2:а"},
        {u"[А-Я]+", u"", u"ЯЁА", u"0:ЯЁА"},
        {u"[а-Я]+", u"", u"aЁёЯяz", u"1:ЁёЯя"},
        {u"[а-Я]", u"-r", u"x", u"!1"},
        // s
        {u"a.b", u"", u"a\nb", u"0:a\nb"},
        {u"a.b", u"-s", u"a\rb a\nb a\u000bb a\u000cb a\u2028b a\u2029b a\u0085b a-b", u"24:a\u0085b;28:a-b"},
        // g off: every quantifier lazy
        {u"a+", u"-g", u"aaa", u"0:a;1:a;2:a"},
        {u"a+?", u"-g", u"aaa", u"0:a;1:a;2:a"},
        {u"<.*>", u"-g", u"<a><b>", u"0:<a>;3:<b>"},
        {u"a{2,3}", u"-g", u"aaaaa", u"0:aa;2:aa"},
        // x: blanks and # comments outside classes are ignored
        {u"a b # c\n c", u"x", u"abc", u"0:abc"},
        {u"a +", u"x", u"aaa", u"0:aaa"},
        {u"[ ]\\ ", u"x", u"  ", u"0:  "},
        // (?...) holds to the end of the enclosing group, across alternatives
        {u"a(?i)b", u"", u"aB AB", u"0:aB"},
        {u"(a(?i)b)c", u"", u"aBC aBc", u"4:aBc/aB"},
        {u"(?i)a(?-i)b", u"", u"AB Ab", u"3:Ab"},
        {u"(?I)a", u"", u"A", u"0:A"},
        {u"a(?i)b|c", u"", u"C", u"0:C"},
        {u"(?x) a b", u"", u"ab", u"0:ab"},
        {u"(?is-s).", u"", u"\nA", u"1:A"},
        {u"(?m)^b", u"", u"a\nb", u"2:b"},
        {u"(?i)", u"", u"", u"0:"},
    });
}

// Without m, $ holds at the very end alone and not before a last line break, so a$ finds nothing
// in "a\na\n"; \Z keeps to that even with m. In the row of separators the b at 9 is passed over,
// because the U+0085 before it is no line break here.
TEST(RegExpr, LineAnchors)
{
    // In "a\r\nb" with m, ^ holds at 0 and 3 and $ at 1 and 4; neither holds at 2, inside the
    // pair.
    CheckAll({
        {u"^a", u"", u"aa\na", u"0:a"},
        {u"a$", u"", u"a\na\n", u""},
        {u"a$", u"", u"a\na", u"2:a"},
        {u"$", u"", u"ab", u"2:"},
        {u"^a", u"m", u"a\r\na\na", u"0:a;3:a;5:a"},
        // a CR LF pair is one separator
        {u"^", u"m", u"a\r\nb", u"0:;3:"},
        {u"$", u"m", u"a\r\nb", u"1:;4:"},
        {u"^b", u"m", u"\u000bb\u000cb\u2028b\u2029b\u0085b\rb", u"1:b;3:b;5:b;7:b;11:b"},
        {u"\\Aa", u"m", u"a\na", u"0:a"},
        {u"a\\Z", u"m", u"a\na\n", u""},
        {u"a\\Z", u"m", u"a\na", u"2:a"},
    });
}

// A back reference to a group that took no part fails, so (a)|b\1 finds nothing in "b", and so
// does one to a group the pattern lacks, as in a\5. \x{} stands for one UTF-16 unit: 10000 is past
// FFFF and an error at the backslash.
TEST(RegExpr, Atoms)
{
    CheckAll({
        {u"]}", u"", u"]}", u"0:]}"},
        // word characters are ASCII only
        {u"\\b", u"", u"aé", u"0:;1:"},
        {u"\\B", u"", u"aé", u"2:"},
        {u"\\bx\\b", u"", u"éxé _x x1 x", u"1:x;10:x"},
        {u"\\w+", u"", u"aé_9", u"0:a;2:_9"},
        {u"\\W", u"", u"aé", u"1:é"},
        {u"\\d+", u"", u"\u06612", u"1:2"},
        {u"\\D", u"", u"1a", u"1:a"},
        {u"\\s+", u"", u"a \t\r\n\fb\u000b\u00a0\u3000", u"1: \t\r\n\f"},
        {u"\\S+", u"", u" \u000b\u00a0 ", u"1:\u000b\u00a0"},
        {u"\\t\\n\\r\\f\\a\\e", u"", u"\t\n\r\f\a\u001b", u"0:\t\n\r\f\a\u001b"},
        {u"\\x41\\x{42}\\x{00043}\\x{4e2d}", u"", u"ABC中", u"0:ABC中"},
        {u"\\x61", u"i", u"A", u"0:A"},
        {u"\\x{10000}", u"", u"", u"!0"},
        {u"a\\x4", u"", u"", u"!1"},
        {u"\\x{}", u"", u"", u"!0"},
        {u"\\x{41", u"", u"", u"!0"},
        // a single digit is a back reference: \10 is group 1 and then 0
        {u"(a)\\10", u"", u"aa0 a10", u"0:aa0/a"},
        {u"(a)|b\\1", u"", u"b", u""},
        {u"a\\5", u"", u"a5 a", u""},
        {u"(a)\\1+", u"", u"aaaa", u"0:aaaa/a"},
        // any other escaped character is itself
        {u"\\z\\G\\Q\\.\\0\\(\\\\", u"", u"zGQ.0(\\", u"0:zGQ.0(\\"},
        {u"a\\", u"", u"a", u"!1"},
    });
}

// A ] straight after [ or [^ is a member, so []-a] is the range U+005D to U+0061 and takes ^, _
// and a. Inside a class \d, \s and \w keep their meaning, but \D, \S, \W and \b are the plain
// letters.
TEST(RegExpr, Classes)
{
    CheckAll({
        {u"[]a]+", u"", u"]a", u"0:]a"},
        {u"[^]a]+", u"", u"]ab", u"2:b"},
        {u"[-a]+", u"", u"-a", u"0:-a"},
        {u"[a-]+", u"", u"b-a", u"1:-a"},
        {u"[]-a]+", u"", u"^_a", u"0:^_a"},
        {u"[\\d\\s\\w]+", u"", u"a1 é", u"0:a1 "},
        {u"[\\D\\S\\W\\b]+", u"", u"DSWb x", u"0:DSWb"},
        {u"[\\t\\x41-\\x43]+", u"", u"\tABCD", u"0:\tABC"},
        {u"[\\]\\\\]+", u"", u"]\\", u"0:]\\"},
        {u"[^a]", u"", u"\n", u"0:\n"},
        {u"[.*+]+", u"", u"a.*+", u"1:.*+"},
        {u"[z-a]", u"", u"", u"!1"},
        {u"x[abc", u"", u"", u"!1"},
        {u"[a\\", u"", u"", u"!0"},
    });
}

// An error points at what cannot be paired or read: in (a)) the ) at 3, in ((a) the outer ( at 0,
// in (?:a) the character after (? at 2.
TEST(RegExpr, GroupsAndComments)
{
    CheckAll({
        {u"(a)(b(c))", u"", u"abc", u"0:abc/a/bc/c"},
        {u"(a|b)+", u"", u"ab", u"0:ab/b"},
        {u"(a)|(b)", u"", u"b", u"0:b/-/b"},
        {u"a(?#x)b", u"", u"ab", u"0:ab"},
        {u"a(?#x", u"", u"", u"!1"},
        {u"(a", u"", u"", u"!0"},
        {u"((a)", u"", u"", u"!0"},
        {u"a)", u"", u"", u"!1"},
        {u"(a))", u"", u"", u"!3"},
        {u"(?i", u"", u"", u"!0"},
        // no other "(?" forms
        {u"(?:a)", u"", u"", u"!2"},
        {u"(?=a)", u"", u"", u"!2"},
        {u"(?<n>a)", u"", u"", u"!2"},
        {u"(?P<n>a)", u"", u"", u"!2"},
    });
    // Fourteen groups are the most a pattern may have. Each (a) is three characters, so a
    // fifteenth group opens at 14 * 3 = 42, the position of the error.
    const QString fourteen = QString("(a)").repeated(14);
    TRegExpr re(fourteen);
    ASSERT_TRUE(re.Exec(QString("a").repeated(14)));
    EXPECT_EQ(re.SubExprCount(), 14);
    EXPECT_EQ(re.MatchPos(14), 13);
    EXPECT_EQ(Render(fourteen + "(b)", "", "a"), "!42");
}

// "*", "+" and counts are refused on a part that can match empty text, with the error at the
// quantifier: 4 in (a*)*. (a(?i))* passes, since its group has to take an a; at the end of "a" it
// matches with no turns, so the group shows "-".
TEST(RegExpr, Quantifiers)
{
    CheckAll({
        {u"ab+", u"", u"abbb", u"0:abbb"},
        {u"colou?r", u"", u"color colour", u"0:color;6:colour"},
        {u"a{2}", u"", u"aaaaa", u"0:aa;2:aa"},
        {u"a{2,}", u"", u"aaaaa", u"0:aaaaa"},
        {u"a{2,3}", u"", u"aaaaa", u"0:aaa;3:aa"},
        {u"ba{0}", u"", u"ba", u"0:b"},
        // "{" that starts no count is a literal
        {u"a{,5}", u"", u"a{,5}", u"0:a{,5}"},
        {u"a{x}{", u"", u"a{x}{", u"0:a{x}{"},
        {u"a{2", u"", u"a{2", u"0:a{2"},
        {u"a{2,x}", u"", u"a{2,x}", u"0:a{2,x}"},
        {u"{", u"", u"{", u"0:{"},
        // lazy against greedy
        {u"a+?", u"", u"aaa", u"0:a;1:a;2:a"},
        {u"a{2,3}?", u"", u"aaaaa", u"0:aa;2:aa"},
        {u"<.*?>", u"", u"<a><b>", u"0:<a>;3:<b>"},
        {u"<.*>", u"", u"<a><b>", u"0:<a><b>"},
        {u"a??b", u"", u"ab", u"0:ab"},
        {u"<(.*?)>", u"", u"<>", u"0:<>/"},
        // "?" may apply to what can match empty
        {u"(a*)?b", u"", u"b", u"0:b/"},
        {u"^?a", u"", u"ba", u"1:a"},
        {u"\\b?x", u"", u"ax", u"1:x"},
        {u"(?i)?a", u"", u"A", u"0:A"},
        // errors
        {u"a{3,2}", u"", u"", u"!1"},
        {u"a{123456789}", u"", u"", u"!1"},
        {u"a{1,123456789}", u"", u"", u"!1"},
        {u"*a", u"", u"", u"!0"},
        {u"a|*", u"", u"", u"!2"},
        {u"(*a)", u"", u"", u"!1"},
        {u"{2}", u"", u"", u"!0"},
        {u"a**", u"", u"", u"!2"},
        {u"a*??", u"", u"", u"!3"},
        {u"a{2}*", u"", u"", u"!4"},
        {u"a*+", u"", u"", u"!2"},
        {u"a* *", u"x", u"", u"!3"},
        // "*", "+" and counts on what can match empty
        {u"(a*)*", u"", u"", u"!4"},
        {u"(a|)+", u"", u"", u"!4"},
        {u"()*", u"", u"", u"!2"},
        {u"(^)*", u"", u"", u"!3"},
        {u"^*", u"", u"", u"!1"},
        {u"$+", u"", u"", u"!1"},
        {u"\\b+", u"", u"", u"!2"},
        {u"\\A{2}", u"", u"", u"!2"},
        {u"(?i)*", u"", u"", u"!4"},
        {u"a(?#c)*", u"", u"", u"!6"},
        {u"(a?){2}", u"", u"", u"!4"},
        {u"(a?)\\1*", u"", u"", u"!6"},
        {u"(\\1)*", u"", u"", u"!4"},
        {u"(a(?i))*", u"", u"a", u"0:a/a;1:/-"},
    });
}

// a* on "baa" finds empty text at 0, goes on from 1 and takes "aa", then goes on from 3, where
// empty text matches once more at the end: "0:;1:aa;3:".
TEST(RegExpr, AlternationAndIteration)
{
    CheckAll({
        // the first alternative that lets the whole pattern match wins
        {u"a|ab", u"", u"ab", u"0:a"},
        {u"ab|a", u"", u"ab", u"0:ab"},
        {u"(a|ab)c", u"", u"abc", u"0:abc/ab"},
        {u"a|", u"", u"ba", u"0:;1:a;2:"},
        {u"|a", u"", u"a", u"0:;1:"},
        // next search from the end of the match, one further after an empty one
        {u"x*", u"", u"ab", u"0:;1:;2:"},
        {u"a*", u"", u"baa", u"0:;1:aa;3:"},
        {u"", u"", u"", u"0:"},
        {u"\\b", u"", u"ab cd", u"0:;2:;3:;5:"},
        {u"aa", u"", u"aaaaa", u"0:aa;2:aa"},
    });
}

namespace {

// Every match of a plain PCRE2 pattern, searched as the engine searches (from the
// end of the last match, one further after an empty one), rendered as Render does.
std::string RenderPcre(const QString &pattern, const QString &subject)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    // NEVER_UTF and NEVER_UCP keep a pattern from turning on Unicode handling, so each 16-bit unit
    // is a character of its own and a surrogate pair counts as two. DOTALL agrees with the
    // dialect's default s.
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), pattern.size(),
                                     PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP, &error, &offset, nullptr);
    if (!code)
        return "!compile";
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(code, nullptr);
    // ov points into md and is filled anew by each match, so the pieces are copied to strings
    // inside the loop and md is freed after it.
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(md);
    const int groups = int(pcre2_get_ovector_count(md)) - 1;
    QStringList out;
    PCRE2_SIZE at = 0;
    // at may equal the size, since an empty match can lie at the very end; once past it the loop
    // stops before PCRE2 gets a start offset beyond the subject.
    while (at <= PCRE2_SIZE(subject.size()) && out.size() < 100
           && pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()), subject.size(), at, 0, md, nullptr) >= 0) {
        QString m = QString::number(ov[0]) + ":" + subject.mid(qsizetype(ov[0]), qsizetype(ov[1] - ov[0]));
        for (int g = 1; g <= groups; ++g)
            m += "/" + (ov[2 * g] == PCRE2_UNSET ? QString("-")
                                                : subject.mid(qsizetype(ov[2 * g]), qsizetype(ov[2 * g + 1] - ov[2 * g])));
        out << m;
        at = ov[1] == ov[0] ? ov[1] + 1 : ov[1];
    }
    pcre2_match_data_free(md);
    pcre2_code_free(code);
    return out.join(";").toStdString();
}

} // namespace

// The engine uses PCRE2's own \b, \B, \w, \W, \d and \D: on any text they must
// mean what the dialect says, which is spelled out here with lookarounds and
// explicit classes. Subjects mix ASCII word characters with letters and digits
// that are not: Latin-1 letters (some locales' tables call them word characters),
// Cyrillic, Chinese, full-width and Arabic digits, a surrogate pair.
TEST(RegExpr, NativeWordAndDigitFormsMeanTheDialects)
{
    // The dialect has no lookarounds, so these forms go to RenderPcre alone. A boundary has a word
    // character on exactly one side, and the ends of the text count as none, because a positive
    // lookaround fails there and its negation holds. In "aé" the boundaries are 0 and 1.
    const QString word = "[0-9A-Z_a-z]";
    const QString boundary = "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
    const QString inside = "(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))";
    struct Form {
        const char16_t *pattern, *mods, *spelled; // in spelled, <b> and <B> stand for the assertions
    };
    const Form forms[] = {
        {u"\\b", u"", u"<b>"},
        {u"\\B", u"", u"<B>"},
        {u"\\w+", u"", u"[0-9A-Z_a-z]+"},
        {u"\\W+", u"", u"[^0-9A-Z_a-z]+"},
        {u"\\d+", u"", u"[0-9]+"},
        {u"\\D+", u"", u"[^0-9]+"},
        {u"\\b(妈妈|job|a)s?\\b", u"", u"<b>(妈妈|job|a)s?<b>"},
        {u"\\B\\w\\w?\\b", u"", u"<B>[0-9A-Z_a-z][0-9A-Z_a-z]?<b>"},
        {u"\\b?_\\B?", u"", u"(?:<b>)?_(?:<B>)?"},
        {u"\\bA\\B", u"i", u"<b>[Aa]<B>"},
        {u"\\W\\b\\d", u"", u"[^0-9A-Z_a-z]<b>[0-9]"},
        // i: only A-Z and a-z have a second case, in literals and back references
        {u"job|\u00e9|\u0436|\u00ff|z", u"i", u"[jJ][oO][bB]|\u00e9|\u0436|\u00ff|[zZ]"},
        {u"(a)\\1|(\u00e9)\\2", u"i", u"([aA])[aA]|(\u00e9)\u00e9"},
        {u"a(?-i)a|a", u"i", u"[aA]a|a"},
        {u"(a(?i)b|c)a", u"", u"(a[bB]|[cC])a"},
    };
    const QStringList alphabet = {"a", "A", "Z", "s", "0", "9", "_", " ", "-", "\r\n", "\u00e9", "\u00aa", "\u00b5",
                                  "\u00ba", "\u00df", "\u00ff", "\u00a0", "\u0416", "\u5988", "\u5de5", "\uff0c",
                                  "\uff21", "\uff10", "\u0663", "\u3000", "\U0001f600", "job"};
    // With a fixed seed mt19937 gives the same numbers in each run, so a failing subject can be
    // met again.
    std::mt19937 rng(7);
    QStringList subjects = {"", "妈妈", "job妈妈s a妈妈", "éa_é", "x\u00b5y"};
    while (subjects.size() < 400) {
        QString s;
        for (int n = int(rng() % 10); n > 0; --n)
            s += alphabet[int(rng() % alphabet.size())];
        subjects << s;
    }
    for (const Form &f : forms) {
        QString spelled = QString::fromUtf16(f.spelled);
        // The replacements do not meet: the search is case-sensitive, and boundary holds no "<B>"
        // for the second one to hit.
        spelled.replace("<b>", boundary).replace("<B>", inside);
        for (const QString &subject : subjects)
            ASSERT_EQ(Render(U(f.pattern), U(f.mods), subject), RenderPcre(spelled, subject))
                << "pattern " << U(f.pattern).toStdString() << " subject " << subject.toStdString();
    }
    // And they are the engine's own, not lookarounds or a class per letter (which
    // made Auto Code slow).
    EXPECT_EQ(regexpr::TranslatePattern(U(u"\\bx\\B\\w\\d"), regexpr::DefaultModifiers).pcre.toStdString(),
              "\\bx\\B\\w\\d");
    EXPECT_EQ(regexpr::TranslatePattern(U(u"jo(?-i)b"), regexpr::DefaultModifiers | regexpr::ModI).pcre.toStdString(),
              "(?i)jo(?-i)b");
}

// Ten nested groups with lazy or counted quantifiers are accepted and an eleventh is refused, with
// the error at the start of the outermost quantifier.
TEST(RegExpr, CountedAndLazyGroupNesting)
{
    auto nested = [](int levels, const QString &quantifier) {
        return QString("(").repeated(levels) + "a" + (")" + quantifier).repeated(levels);
    };
    EXPECT_EQ(Render(nested(10, "+?"), "", "aa"), "0:a/a/a/a/a/a/a/a/a/a/a;1:a/a/a/a/a/a/a/a/a/a/a");
    EXPECT_EQ(Render(nested(10, "{1}"), "", "a").substr(0, 4), "0:a/");
    const QString eleven = nested(11, "+?");
    // eleven has 11 + 1 + 33 = 45 characters, so size - 2 = 43 is the "+" of the last "+?".
    EXPECT_EQ(Render(eleven, "", "a"), "!" + std::to_string(eleven.size() - 2));
    EXPECT_EQ(Render(nested(11, "{1,2}"), "", "a"), "!" + std::to_string(nested(11, "{1,2}").size() - 5));
    // Without g a plain "+" is lazy, so here it counts towards the limit.
    EXPECT_EQ(Render(nested(11, "+"), "-g", "a"), "!" + std::to_string(nested(11, "+").size() - 1));
    // greedy "+" and "*" and ungrouped counts do not count
    EXPECT_EQ(Render(nested(14, "+"), "", "a").substr(0, 4), "0:a/");
    EXPECT_EQ(Render(QString("(").repeated(10) + "a{2}" + QString(")+?").repeated(10), "", "aa").substr(0, 5),
              "0:aa/");
}

TEST(RegExpr, ErrorsComeFromTheFirstSearch)
{
    TRegExpr re("a(b");
    re.SetModifiers("i");
    try {
        re.Exec("ab");
        FAIL() << "no error";
    } catch (const ERegExpr &e) {
        EXPECT_EQ(e.Position, 1);
        EXPECT_TRUE(e.message().contains("unmatched")) << e.what();
        EXPECT_TRUE(e.message().contains("1")) << e.what();
    }
    EXPECT_THROW(re.ReplaceAll("ab", "$0"), ERegExpr);
    // A new expression replaces the failed one but keeps the modifiers: "xAB" matches because i
    // still holds.
    re.SetExpression("a(b)");
    EXPECT_TRUE(re.Exec("xAB"));
    EXPECT_EQ(re.Match(1), "B");
    re.SetModifiers("q");
    EXPECT_THROW(re.Exec("ab"), ERegExpr);
}

TEST(RegExpr, CatastrophicBacktrackingIsTooComplex)
{
    for (const char *pattern : {"(x+x+)+[yz]", "(a|aa)+[bc]"}) {
        TRegExpr re(pattern);
        // pattern[1] is x or a, the letter the pattern repeats. Forty of them can be split up in a
        // huge number of ways, and the "!" fits neither closing class, so plain backtracking would
        // try them one after another.
        const QString subject = QString(pattern[1]).repeated(40) + "!";
        try {
            re.Exec(subject);
            FAIL() << pattern;
        } catch (const ERegExpr &e) {
            EXPECT_EQ(e.Position, 0);
            EXPECT_TRUE(e.message().contains("too complex")) << e.what();
        }
    }
}

TEST(RegExpr, LongInputsStayWithinLimits)
{
    // a "<" without any ">" after it on a long text
    const QString text = "<" + QString("abc def\r\n").repeated(300000);
    TRegExpr tag("<.*?>");
    EXPECT_FALSE(tag.Exec(text));
    TRegExpr words("(\\w+)\\s*");
    // Each word goes together with the blanks after it, line breaks included, which leaves the "<"
    // and six letters for each of the 300000 repeats.
    EXPECT_EQ(words.ReplaceAll(text, "$1").size(), 1 + 6 * 300000);
    TRegExpr group("(.|\\n)*");
    ASSERT_TRUE(group.Exec(text.left(200000)));
    EXPECT_EQ(group.MatchLen(), 200000);
}

// The process's virtual size, from /proc.
qint64 VirtualSize()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The first field of statm counts pages, hence the factor. A failed open gives -1, which the
    // caller's check that before is above 0 turns into a test failure.
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Many pattern codes take little address space, so that under an address-space
// limit (ulimit -v) threads can still start; a search that needs a deep stack gets
// one, on any thread.
TEST(RegExpr, ManyPatternsTakeLittleAddressSpace)
{
    const QString text = QString("word%1 other words\r\n").repeated(1000);
    const qint64 before = VirtualSize();
    ASSERT_GT(before, 0);
    // Keeps the thirty patterns alive together while the size is measured; the limit below then
    // allows about 8.5 MB for each.
    std::vector<std::unique_ptr<TRegExpr>> patterns;
    for (int i = 0; i < 30; ++i) {
        patterns.push_back(std::make_unique<TRegExpr>(QStringLiteral("(w\\w+)%1|o(th)er").arg(i)));
        EXPECT_TRUE(patterns.back()->Exec(text));
    }
    EXPECT_LT(VirtualSize() - before, qint64(256) << 20);
    const QString deep = QString("abc def\r\n").repeated(30000);
    auto deepMatch = [&] {
        TRegExpr group("(.|\\n)*");
        return group.Exec(deep) ? group.MatchLen() : -1;
    };
    EXPECT_EQ(deepMatch(), deep.size());
    int onThread = 0;
    // join comes before onThread is read, so the result is there and the two threads do not touch
    // it at once.
    std::thread([&] { onThread = deepMatch(); }).join();
    EXPECT_EQ(onThread, deep.size());
}

// A match, no match and an ERegExpr are equally good here; a crash or another kind of exception
// fails the test.
TEST(RegExpr, HugePatternsDoNotCrash)
{
    const QStringList patterns = {
        QString("a").repeated(100000),         QString("(").repeated(100000),
        QString(")").repeated(100000),         QString("[").repeated(100000),
        QString("(?i)").repeated(25000),       QString("a|").repeated(50000),
        "(a)" + QString("\\1").repeated(50000), QString("é?").repeated(50000),
        QString("(?#)").repeated(25000) + "a",  QString("[a-z]").repeated(20000),
    };
    for (const QString &p : patterns) {
        TRegExpr re(p, true);
        try {
            re.Exec(QString("a").repeated(1000));
        } catch (const ERegExpr &) {
        }
    }
}

TEST(RegExpr, TemplateExpansion)
{
    TRegExpr re("(b)(c)?");
    ASSERT_TRUE(re.Exec("abd"));
    // Group 2 took no part in the match, so $2 gives nothing, like the absent $3. "$" takes the
    // whole run of digits: $10 is group 10 and empty, while ${1}0 is "b" and then 0. A form left
    // open, such as "${1" or a last "$" or "\", stays as written.
    const struct {
        const char *templ, *expected;
    } cases[] = {
        {"[$0]", "[b]"},   {"$1", "b"},          {"$01", "b"},    {"$2", ""},        {"$3", ""},
        {"${1}0", "b0"},   {"$10", ""},          {"$&", "b"},     {"${&}", "b"},     {"\\$0", "$0"},
        {"\\n", "n"},      {"\\\\", "\\"},       {"x\\", "x\\"},  {"$", "$"},        {"$x", "$x"},
        {"${x}", "${x}"},  {"${1", "${1"},       {"${}", "${}"},  {"${&", "${&"},    {"$$1", "$b"},
        {"$99999999999999999999", ""},           {"${99999999999999999999}", ""},   {"a$1\\$1$", "ab$1$"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(re.Substitute(c.templ).toStdString(), c.expected) << c.templ;
}

TEST(RegExpr, ReplaceAll)
{
    // x* on "ab" matches empty text at 0, 1 and 2, and the letters between are copied: "[]a[]b[]".
    // Inserted text is not searched again, so the "animal" put in by the template is not wrapped
    // twice.
    const struct {
        const char *pattern;
        bool caseInsensitive;
        const char *input, *templ, *expected;
    } cases[] = {
        {"colou?r", true, "Color and colour", "<c>$0</c>", "<c>Color</c> and <c>colour</c>"},
        {"colou?r", false, "Color and colour", "<c>$0</c>", "Color and <c>colour</c>"},
        {"x*", true, "ab", "[$0]", "[]a[]b[]"},
        {"a(b)", true, "ab", "[$01]", "[b]"},
        {"abc", true, "abc", "<x\\$0</x>", "<x$0</x>"},
        {"cat", true, "dog", "<$0>", "dog"},
        {"animal", true, "<animal>cat</animal>", "<n>$0</n>", "<<n>animal</n>>cat</<n>animal</n>>"},
        {"(\\w)(\\w)", false, "abcde", "$2$1", "badce"},
    };
    for (const auto &c : cases) {
        TRegExpr re(c.pattern, c.caseInsensitive);
        EXPECT_EQ(re.ReplaceAll(c.input, c.templ).toStdString(), c.expected) << c.pattern;
        // Into a buffer that held an earlier result: nothing of it is left.
        QString out = "left over from before";
        re.ReplaceAll(c.input, c.templ, out, nullptr);
        EXPECT_EQ(out.toStdString(), c.expected) << c.pattern;
    }
}
