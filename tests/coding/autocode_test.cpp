/*
 * Checks how matches of a regular expression are wrapped in begin and end tags, first on plain
 * strings through WrapMatches, then in an editor's text through AutoTag. The string tests fix the
 * replacement rules and the error for a faulty pattern. The editor tests add a choice of speakers,
 * CR LF breaks and a position that must move with the text.
 */
#include <gtest/gtest.h>

#include "coding/AutoCode.h"
#include "patterns/RegExpr.h"

namespace {
struct WrapCase {
    const char *text, *begin, *end, *pattern;
    bool caseSensitive;
    const char *expected;
};
} // namespace

TEST(WrapMatches, WrapsEveryMatchByTheTemplateRules)
{
    // Tags and match act as one template, so a tag can change how its neighbour is read. "[" and
    // "1]" around $0 give $01, group 1, hence "[b]"; a backslash ending the begin tag makes the $
    // literal. "x*" matches empty at 0, 1 and 2 of "ab", which gives three empty pairs.
    const WrapCase cases[] = {
        {"Color and colour", "<c>", "</c>", "colou?r", false, "<c>Color</c> and <c>colour</c>"},
        {"Color and colour", "<c>", "</c>", "colou?r", true, "Color and <c>colour</c>"},
        {"<c>Color</c> and <c>colour</c>", "<c>", "</c>", "colou?r", false,
         "<c><c>Color</c></c> and <c><c>colour</c></c>"},
        {"ab", "[", "]", "x*", false, "[]a[]b[]"},
        {"ab", "[", "1]", "a(b)", false, "[b]"},
        {"abc", "<x\\", "</x>", "abc", false, "<x$0</x>"},
        {"abc", "${1}<", ">$&", "b", false, "a<b>bc"},
        {"nothing here", "<c>", "</c>", "zzz", false, "nothing here"},
        {"中文 text", "<zh>", "</zh>", "中文", false, "<zh>中文</zh> text"},
    };
    for (const WrapCase &c : cases)
        EXPECT_EQ(WrapMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.begin), QString::fromUtf8(c.end),
                              QString::fromUtf8(c.pattern), c.caseSensitive),
                  QString::fromUtf8(c.expected))
            << c.pattern << " on " << c.text;
}

TEST(WrapMatches, LaterCodesMatchInsideEarlierTags)
{
    QString t = WrapMatches("cat", "<animal>", "</animal>", "cat", false);
    // t is now <animal>cat</animal>, so this pattern hits both tags. Run first, it would find
    // nothing in "cat".
    t = WrapMatches(t, "<n>", "</n>", "animal", false);
    EXPECT_EQ(t, "<<n>animal</n>>cat</<n>animal</n>>");
}

TEST(WrapMatches, FaultyPatternThrowsTheEnginesError)
{
    try {
        WrapMatches("abc", "<", ">", "(ab", false);
        FAIL() << "no error";
    } catch (const ERegExpr &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

#include "TestSupport.h"
#include "editor/RichEdit.h"
#include "formats/IniFile.h"

TEST(AutoTag, ForChosenSpeakersCodesOnlyTheirTurnsText)
{
    TIniFile ini(DataPath("speakers/codes.ini"));
    TTagArray tags;
    ReadTagList(ini, tags);
    TRichEdit editor;
    const QString text = EditorTextOf("speakers/focusgroup.txt");
    editor.SetText(text);
    // Respondents only: the interviewer's "job" and the "town" of the "e.g.:" line
    // stay uncoded, and so do labels ("Toom: ..." is coded after its colon only).
    const TSpeakerChoice respondents{DefaultSpeakerPattern, {"Maria", "Tom", "Toom", "R1", "Li", "Ana"}};
    AutoTag(tags, editor, nullptr, &respondents);
    // replace changes every occurrence, so each phrase carries a neighbouring word to pin down its
    // place.
    QString expected = text;
    expected.replace("A bakery", "A <pl>bakery</pl>")
        .replace("A warehouse", "A <pl>warehouse</pl>")
        .replace("said: work", "said: <job>work</job>")
        .replace("an office", "an <pl>office</pl>")
        .replace("before university", "before <pl>university</pl>");
    EXPECT_EQ(editor.Text(), expected);
    // Without a choice every match is coded, the interviewer's too.
    editor.SetText(text);
    // The text was set again because AutoTag writes its tags into the editor.
    AutoTag(tags, editor);
    EXPECT_TRUE(editor.Text().contains("first <job>job</job>?"));
    EXPECT_TRUE(editor.Text().contains("in <pl>town</pl>"));
}

namespace {
struct Code {
    const char *pattern, *begin, *end;
};
struct BreakCase {
    std::vector<Code> codes;
    const char *expected;
    int b; // where the final "b" goes
};
} // namespace

// A match or a tag that splits a CR LF, inside the replacement or just beside it,
// gets its breaks made whole before the next code runs; the rest stays as it was.
TEST(AutoTag, MendsTheBreaksItsReplacementsSplit)
{
    // Second case: wrapping "a\r" gives "[a\r]\nb"; the lone CR and the lone LF each become CR LF,
    // which puts b at 7. In the last case the second code matches only because that mending comes
    // before it runs.
    const BreakCase cases[] = {
        {{{"b", "[", "]"}}, "a\r\n[b]", 4},
        {{{"a\\r", "[", "]"}}, "[a\r\n]\r\nb", 7},
        {{{"a\\r", "[", "\n]"}}, "[a\r\n]\r\nb", 7},
        {{{"\\nb", "[\r", "]"}}, "a\r\n[\r\nb]", 6},
        {{{"a\\r", "[", "]"}, {"\\r\\n\\]", "<", ">"}}, "[a<\r\n]>\r\nb", 9},
    };
    for (const BreakCase &c : cases) {
        TTagArray tags;
        for (const Code &code : c.codes) {
            TTagInfo tag;
            tag.Name = code.pattern;
            tag.RegExpr = code.pattern;
            tag.BeginTag = code.begin;
            tag.EndTag = code.end;
            tags.push_back(tag);
        }
        TRichEdit editor;
        editor.SetText("a\r\nb");
        // Offset of b in "a\r\nb", the CR LF counting as two; AutoTag updates it in place.
        std::vector<int> moved{3};
        AutoTag(tags, editor, &moved);
        EXPECT_EQ(editor.Text(), c.expected) << c.codes.back().pattern;
        EXPECT_EQ(moved, std::vector<int>{c.b}) << c.codes.back().pattern;
    }
}
