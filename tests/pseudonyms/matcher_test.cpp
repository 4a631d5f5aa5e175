/*
 * Checks how names are found and replaced by a key's entries, how a key is turned round, and how
 * it survives being written as CSV and read again. A key becomes a matcher, and PseudonymiseText
 * runs that matcher over a text and returns the new text with its places, its refusals and the
 * replacements that stood there before. The texts are short strings in memory, so a failing case
 * points at the matching rules rather than at file handling.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "study/StudyFixture.h"
#include "pseudonyms/Key.h"
#include "pseudonyms/Matcher.h"
#include "pseudonyms/Pseudonymise.h"

namespace {

QString Replaced(const TPseudonymKey &key, const QString &text, const TTagArray *tags = nullptr)
{
    const TPseudonymMatcher m(key);
    return PseudonymiseText(text, m, nullptr, tags).Text;
}

// The bare "Maria" stands before "Maria Lopez", so the longer name can win only by its length, not
// by its place in the key. "Tom" is marked true and is also found with an s added: "Toms" gives
// "[P4]s".
const TPseudonymKey People = {{QStringLiteral("Maria"), QStringLiteral("[P1]"), false},
                              {QStringLiteral("Maria Lopez"), QStringLiteral("[P2]"), true},
                              {QStringLiteral("Leeds"), QStringLiteral("[City A]"), false},
                              {QStringLiteral("李明"), QStringLiteral("[P3]"), false},
                              {QStringLiteral("Tom"), QStringLiteral("[P4]"), true}};

} // namespace

TEST(PseudonymMatcher, ReplacesWholeWordsInAnyCaseLongestFirst)
{
    struct Case { const char16_t *text, *expected; };
    // The replacement follows the case of what was found: "maria" gives "[p1]" and "LEEDS" gives
    // "[CITY A]". Chinese has no spaces between words, so 李明 is found even in "a李明b", while a
    // letter or underscore beside "Leeds" prevents a match.
    const Case cases[] = {
        {u"Maria met MARIA and maria.", u"[P1] met [P1] and [p1]."},
        {u"Marianne and Tomas stay.", u"Marianne and Tomas stay."},
        {u"Maria Lopez, then Maria.", u"[P2], then [P1]."},
        {u"MARIA LOPEZ went to LEEDS", u"[P2] went to [CITY A]"},
        {u"Maria Lopez's car, Toms Haus, Tom’s", u"[P2]'s car, [P4]s Haus, [P4]’s"},
        {u"Maria's car", u"[P1]'s car"},
        {u"Maria\r\nLopez said", u"[P2] said"},
        {u"我和李明说，李明们在Leeds。", u"我和[P3]说，[P3]们在[City A]。"},
        {u"a李明b", u"a[P3]b"},
        {u"xLeeds Leedsx _Leeds", u"xLeeds Leedsx _Leeds"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Replaced(People, QString::fromUtf16(c.text)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(PseudonymMatcher, TagsAreNeverMatchedButTheTextBetweenIs)
{
    const TPseudonymKey key = {{QStringLiteral("Berlin"), QStringLiteral("[City B]"), false},
                               {QStringLiteral("Maria Lopez"), QStringLiteral("[P2]"), false}};
    const TTagArray tags = {StudyCode("Berlin", "<berlin>", "</berlin>")};
    EXPECT_EQ(Replaced(key, QStringLiteral("<berlin>Berlin is</berlin>big"), &tags),
              QStringLiteral("<berlin>[City B] is</berlin>big"));
    // Without a code list every <...> is a tag.
    const TTagArray none;
    EXPECT_EQ(Replaced(key, QStringLiteral("<Berlin>Berlin</Berlin>"), &none),
              QStringLiteral("<Berlin>[City B]</Berlin>"));
    // A name cut by a tag is refused with its place, not half replaced.
    const TPseudonymMatcher m(key);
    const TTextResult r = PseudonymiseText(QStringLiteral("one\r\nsaw Maria <berlin>Lopez</berlin>"), m, nullptr, &tags,
                                           QStringLiteral("a.txt"));
    ASSERT_EQ(r.Refusals.size(), 1);
    EXPECT_EQ(r.Refusals[0].Line, 2);
    EXPECT_EQ(r.Refusals[0].Column, 5);
    EXPECT_EQ(r.Refusals[0].Found, QStringLiteral("Maria <berlin>Lopez"));
}

TEST(PseudonymMatcher, ReversibleWhereTheReplacementIsUnique)
{
    const TPseudonymKey key = {{QStringLiteral("Tom"), QStringLiteral("[P1]"), false},
                               {QStringLiteral("Thomas"), QStringLiteral("[P1]"), false},
                               {QStringLiteral("Leeds"), QStringLiteral("[City A]"), false}};
    QStringList ambiguous;
    // Tom and Thomas share [P1], so it cannot be turned back and is left out. One message covers
    // both, and only [City A] remains.
    const TPseudonymKey back = ReversedKey(key, &ambiguous);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].Original, QStringLiteral("[City A]"));
    ASSERT_EQ(ambiguous.size(), 1);
    EXPECT_TRUE(ambiguous[0].contains(QStringLiteral("Thomas")));

    const TPseudonymMatcher m(key), r(back);
    // The "Leeds" cut by CR LF is no match, since a line break may stand only where the name has a
    // space. That leaves Tom, Leeds and LEEDS as the three places.
    const QString text = QStringLiteral("Tom in Leeds, LEEDS, Le\r\neds? [City A] before");
    const TTextResult t = PseudonymiseText(text, m, &r, nullptr);
    ASSERT_EQ(t.Places.size(), 3);
    EXPECT_FALSE(t.Places[0].Reversible); // [P1] stands for two
    EXPECT_TRUE(t.Places[1].Reversible);
    EXPECT_TRUE(t.Places[2].Reversible);  // all capitals both ways
    ASSERT_EQ(t.Already.size(), 1);       // "[City A]" stood there before
}

TEST(PseudonymKey, CsvRoundTripKeepsEveryCell)
{
    const TPseudonymKey key = {{QStringLiteral("Lopez, Maria"), QStringLiteral("-[P1]"), true},
                               {QStringLiteral("\"Bob\""), QStringLiteral("=x"), false},
                               {QStringLiteral("北京"), QStringLiteral("[City 北]"), false}};
    QStringList problems;
    EXPECT_EQ(ParseKey(QString::fromUtf8(KeyBytes(key)).mid(1), QString(), &problems), key);
    EXPECT_TRUE(problems.isEmpty());
    // Originals are compared in any case, so TOM repeats Tom: one entry is kept and one problem is
    // told.
    const TPseudonymKey twice = ParseKey(QStringLiteral("original;replacement\nTom;[P1]\nTOM;[P9]\n"), QString(), &problems);
    EXPECT_EQ(twice.size(), 1);
    EXPECT_EQ(problems.size(), 1);
}
