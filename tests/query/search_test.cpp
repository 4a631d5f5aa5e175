// Text search over the text without tags, with keyword-in-context lines.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "patterns/RegExpr.h"
#include "query/TextSearch.h"
#include "study/StudyFixture.h"

namespace {

// A code's place here is the number its segments are asked for by, so A is 0 in doc.Segments(0).
const TTagArray codes = {StudyCode("A", "<A>", "</A>")};

// Each hit as "line:match", "|" between them.
QString hits(const char *coded, const char *what, TSearchMode mode, bool ignoreCase = true, bool inA = false)
{
    const TQueryText doc(QString::fromUtf8(coded), codes);
    TSearchOptions o;
    o.Text = QString::fromUtf8(what);
    o.Mode = mode;
    o.IgnoreCase = ignoreCase;
    QStringList out;
    // A null pointer searches the whole text; with inA a hit must lie inside one of A's segments.
    for (const TSearchHit &h : SearchText(doc, o, inA ? &doc.Segments(0) : nullptr))
        out.append(QStringLiteral("%1:%2").arg(h.Line).arg(h.Match));
    return out.join(u'|');
}

} // namespace

TEST(TextSearch, FindsWordsPhrasesAndPatterns)
{
    // A hit is expected as it stands in the text, not as asked for: "cat" in Word mode gives Cat,
    // cat and CAT, and skips the one inside "concat".
    struct Case {
        const char *coded, *what;
        TSearchMode mode;
        bool ignoreCase, inA;
        const char *expected;
    } cases[] = {
        // A tag inside a phrase does not hide it; spaces and line breaks match alike.
        {"I felt <A>very</A> angry", "felt very angry", TSearchMode::Phrase, true, false, "1:felt very angry"},
        {"so\r\nvery\r\n<A>angry</A>", "very angry", TSearchMode::Phrase, true, false, "2:very  angry"},
        {"Cat concat cat. CAT", "cat", TSearchMode::Word, true, false, "1:Cat|1:cat|1:CAT"},
        {"Cat concat cat. CAT", "cat", TSearchMode::Word, false, false, "1:cat"},
        {"Cat concat", "cat", TSearchMode::Phrase, true, false, "1:Cat|1:cat"},
        {"我很生气。\r\n他生气了", "生气", TSearchMode::Word, true, false, "1:生气|2:生气"},
        {"a+b (a+b)", "(a+b)", TSearchMode::Phrase, true, false, "1:(a+b)"},
        {"x1 y22 z333", "[a-z]\\d{2,}", TSearchMode::Pattern, true, false, "1:y22|1:z333"},
        // Only inside A's segments, and wholly.
        {"cat <A>cat and dog</A> cat", "cat", TSearchMode::Word, true, true, "1:cat"},
        {"<A>hot</A> dog", "hot dog", TSearchMode::Phrase, true, true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hits(c.coded, c.what, c.mode, c.ignoreCase, c.inA), QString::fromUtf8(c.expected)) << c.what;
}

// Only the chosen speakers' turns, after their labels; a tag before a label does
// not hide it, and a hit that runs into the next turn is left out.
TEST(TextSearch, OnlyInChosenSpeakersTurns)
{
    const QString coded = QStringLiteral("job first\r\nI: Your job?\r\n<A>R: My job</A> was\r\nfun job\r\n"
                                         "Li\uff1a\u5de5\u4f5c job\r\nI: job? R: no");
    struct Case {
        QStringList speakers;
        const char *what, *expected;
        TSearchMode mode = TSearchMode::Word;
    } cases[] = {
        {{"R"}, "job", "3:job|4:job"},
        {{"R", "Li"}, "job", "3:job|4:job|5:job"},
        {{"I"}, "job", "2:job|6:job"},
        {{"R"}, "fun job", "4:fun job", TSearchMode::Phrase},
        {{"R", "Li"}, "job li", "", TSearchMode::Phrase},
        {{"I"}, "I", ""}, // the label belongs to nobody
        {{"Nobody"}, "job", ""},
    };
    const TQueryText doc(coded, codes);
    for (const Case &c : cases) {
        TSearchOptions o;
        o.Text = QString::fromUtf8(c.what);
        o.Mode = c.mode;
        o.Speakers = c.speakers;
        QStringList out;
        for (const TSearchHit &h : SearchText(doc, o))
            out.append(QStringLiteral("%1:%2").arg(h.Line).arg(h.Match));
        EXPECT_EQ(out.join(u'|'), QString::fromUtf8(c.expected)) << c.what << c.speakers.join(',').toStdString();
    }
}

TEST(TextSearch, KeywordInContextAndPlaceInTheCodedText)
{
    // In the coded text the first home runs from 11 up to 15 and the second starts at 33, with
    // tags and both line break characters counted.
    const QString coded = QStringLiteral("We went <A>home</A> early.\r\nThen home again.");
    const TQueryText doc(coded, codes);
    TSearchOptions o;
    o.Text = QStringLiteral("home");
    o.Mode = TSearchMode::Word;
    // Counted in characters without tags: "We went " is 8, and " early. " is 7 plus the carriage
    // return shown as a space.
    o.Context = 8;
    const TSearchHits h = SearchText(doc, o);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].Left, "We went ");
    EXPECT_EQ(h[0].Right, " early. ");
    EXPECT_EQ(coded.mid(h[0].CodedStart, h[0].CodedEnd - h[0].CodedStart), "home");
    EXPECT_EQ(h[1].Line, 2);
    EXPECT_EQ(h[1].Left, ".  Then "); // the line break as spaces
    EXPECT_EQ(coded.mid(h[1].CodedStart, 4), "home");
    // Over a tag the hit's place takes the tag in.
    const QString over = QStringLiteral("big <A>red</A> dog");
    // The hit is 7 characters without tags but 10 in the coded text, from 0 up to 10: the begin
    // tag inside counts, the end tag after red does not.
    o.Text = QStringLiteral("big red");
    o.Mode = TSearchMode::Phrase;
    const TSearchHits t = SearchText(TQueryText(over, codes), o);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(over.mid(t[0].CodedStart, t[0].CodedEnd - t[0].CodedStart), "big <A>red");
}

TEST(TextSearch, FaultyPatternIsTold)
{
    TSearchOptions o;
    // The group is never closed. The error must reach the caller, since an empty result would look
    // like a text without hits.
    o.Text = QStringLiteral("(a");
    o.Mode = TSearchMode::Pattern;
    EXPECT_THROW(SearchText(TQueryText(QStringLiteral("a"), codes), o), ERegExpr);
}

TEST(TextSearch, ExportsEscapeAndGuard)
{
    TSearchHit h;
    h.Line = 3;
    h.Left = QStringLiteral("<b>");
    h.Match = QStringLiteral("=SUM(A1)");
    h.Right = QStringLiteral("x");
    // The number in the pair is the document's place in the list of names, so 0 picks the one name
    // given.
    const std::vector<std::pair<int, TSearchHit>> rows = {{0, h}};
    const QString html = QString::fromUtf8(FormatHitsHtml(QStringLiteral("t"), {QStringLiteral("d&.txt")}, rows));
    EXPECT_TRUE(html.contains("&lt;b&gt;"));
    EXPECT_TRUE(html.contains("d&amp;.txt"));
    EXPECT_FALSE(html.contains("<b>"));
    const QString csv = QString::fromUtf8(FormatHitsCsv({QStringLiteral("d.txt")}, rows));
    // CSV leaves angle brackets alone, but a leading equals sign gets an apostrophe before it, so
    // that a spreadsheet shows text and does not run a formula.
    EXPECT_TRUE(csv.contains("d.txt,3,<b>,'=SUM(A1),x")) << csv.toStdString();
}
