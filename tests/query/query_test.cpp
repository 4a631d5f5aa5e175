// Code queries against segments worked out by hand, on documents with nested,
// crossing and adjacent segments.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "query/Query.h"
#include "study/StudyFixture.h"

namespace {

const TTagArray codes = {StudyCode("A", "<A>", "</A>"), StudyCode("B", "<B>", "</B>"),
                         StudyCode("C", "<C>", "</C>"), StudyCode("Work life", "<W>", "</W>")};

// Text without tags: "one two three four five six seven eightnine".
// A: "one two three" (holds B's "two"), "six seven" (crosses B's "five six"),
// "eight" (touches B's "nine"). C: "three four five".
const char *mixed = "<A>one <B>two</B> <C>three</A> four <B>five</C> <A>six</B> seven</A> <A>eight</A><B>nine</B>";

// The results' texts, "|" between them.
QString run(const char *query, const char *coded)
{
    const TQueryText doc(QString::fromUtf8(coded), codes);
    QStringList out;
    for (const TQueryRange &r : TQuery::Parse(QString::fromUtf8(query), codes).Evaluate(doc))
        out.append(doc.Text().mid(r.Begin, r.End - r.Begin));
    return out.join(u'|');
}

} // namespace

TEST(Query, OperatorsOnNestedCrossingAndAdjacentSegments)
{
    struct Case {
        const char *query, *expected;
    } cases[] = {
        {"A", "one two three|six seven|eight"},
        {"B", "two|five six|nine"},
        {"A AND B", "two|six"},
        {"A OR B", "one two three|two|five six|six seven|eight|nine"},
        {"A NOT B", "eight"},
        {"A MINUS B", "one|three|seven|eight"},
        {"A WITHIN B", ""},
        {"B WITHIN A", "two"},
        {"A ENCLOSES B", "one two three"},
        {"B ENCLOSES A", ""},
        {"A OVERLAPS B", "one two three|six seven"},
        {"B OVERLAPS A", "two|five six"},
        {"A NEAR 0 CHARACTERS B", "one two three|six seven|eight"},
        {"B NEAR 0 CHARACTERS A", "two|five six|nine"},
        {"C NEAR 0 CHARACTERS A", "three four five"},
        {"A FOLLOWED BY B", "one two three|six seven|eight"},
        {"A FOLLOWED BY 0 CHARACTERS B", "eight"},
        {"A FOLLOWED BY 5 CHARACTERS B", "eight"},
        {"A FOLLOWED BY 6 CHARACTERS B", "one two three|six seven|eight"},
        // "eight" and "nine" make one word, "eightnine", which no gap holds whole.
        {"A FOLLOWED BY 0 WORDS B", "six seven|eight"},
        {"A FOLLOWED BY 1 WORDS B", "one two three|six seven|eight"},
        {"C FOLLOWED BY 0 CHARACTERS A", ""},
        {"C FOLLOWED BY 1 CHARACTERS A", "three four five"},
        {"(A OR B) AND C", "three|five"},
        {"A OR B AND C", "one two three|five|six seven|eight"},
        {"A NOT (B OR C)", "eight"},
        {"A AND B AND C", ""},
        {"(A AND C) OR (B AND C)", "three|five"},
        {"A MINUS (B OR C)", "one|seven|eight"},
        {"C MINUS A", "four five"},
        {"a and b", "two|six"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.query, mixed), QString::fromUtf8(c.expected)) << c.query;
}

TEST(Query, DistancesCountLineBreaksAsOneAndParagraphsByLines)
{
    // Between "alpha" and "beta": CR LF CR LF "mid" CR LF, six units, one word;
    // beta two paragraphs on; "gamma" four.
    const char *doc = "<A>alpha</A>\r\n\r\nmid\r\n<B>beta</B>\r\nfar\r\n\r\n<B>gamma</B>";
    struct Case {
        const char *query, *expected;
    } cases[] = {
        {"A FOLLOWED BY 5 CHARACTERS B", ""},
        {"A FOLLOWED BY 6 CHARACTERS B", "alpha"},
        {"A NEAR 0 WORDS B", ""},
        {"A NEAR 1 WORDS B", "alpha"},
        {"A NEAR 1 PARAGRAPHS B", ""},
        {"A NEAR 2 PARAGRAPHS B", "alpha"},
        {"B FOLLOWED BY 1 PARAGRAPHS B", ""},
        {"B FOLLOWED BY 2 PARAGRAPHS B", "beta"},
        {"B NEAR 2 PARAGRAPHS A", "beta"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.query, doc), QString::fromUtf8(c.expected)) << c.query;
}

TEST(Query, SegmentsAreThoseStatisticsExtracts)
{
    // A code inside itself: the first end tag closes the segment, and the inner
    // begin tag and the last end tag are text. Blank segments are none; tags
    // interrupting a phrase leave it whole.
    EXPECT_EQ(run("A", "<A>x <A>y</A> z</A>"), "x <A>y");
    EXPECT_EQ(run("A OR B", "<A>  </A><B> two\r\n</B>"), "two");
    EXPECT_EQ(run("\"Work life\" AND A", "<W>say <A>no</A> more</W>"), "no");
    EXPECT_EQ(run("Work life WITHIN A", "<A>a <W>b</W> c</A>"), "b");
}

TEST(Query, TextReadsBackToTheSameQuery)
{
    struct Case {
        const char *in, *text;
    } cases[] = {
        {"a and b", "A AND B"},
        {"(A and B) or C", "A AND B OR C"},
        {"A and (B or C)", "A AND (B OR C)"},
        {"A or (B or C)", "A OR (B OR C)"},
        {"A not (B not C)", "A NOT (B NOT C)"},
        {"a near 3 words b", "A NEAR 3 WORDS B"},
        {"A followed by 2 paragraph B", "A FOLLOWED BY 2 PARAGRAPHS B"},
        {"A FOLLOWED BY B", "A FOLLOWED BY B"},
        {"work life within \"A\"", "\"Work life\" WITHIN A"},
    };
    for (const Case &c : cases) {
        const QString text = TQuery::Parse(QString::fromUtf8(c.in), codes).Text();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.in;
        EXPECT_EQ(TQuery::Parse(text, codes).Text(), text) << c.in;
    }
}

TEST(Query, FaultsNameTheirPlace)
{
    struct Case {
        const char *query;
        int position;
        const char *says;
    } cases[] = {
        {"A AND", 5, "Expected a code's name"},
        {"A NEAR B", 7, "Expected a distance"},
        {"A NEAR 3 B", 9, "Expected CHARACTERS"},
        {"(A OR B", 7, "Expected \")\""},
        {"A AND Nobody", 6, "No code is named \"Nobody\""},
        {"A FOLLOWED B", 11, "Expected BY"},
        {"A \"B", 2, "no closing quote"},
        {"A B", 0, "No code is named \"A B\""},
        {"A ) B", 2, "Expected an operator"},
    };
    for (const Case &c : cases) {
        try {
            TQuery::Parse(QString::fromUtf8(c.query), codes);
            ADD_FAILURE() << c.query << " was read";
        } catch (const EQueryError &e) {
            EXPECT_EQ(e.Position, c.position) << c.query;
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.says))) << c.query << ": " << e.message().toStdString();
        }
    }
}
