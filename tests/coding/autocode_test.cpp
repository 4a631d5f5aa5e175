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
