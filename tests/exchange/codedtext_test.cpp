// Coded text to plain text with segments, and back.
#include <gtest/gtest.h>

#include "ExchangeSupport.h"
#include "exchange/CodedText.h"

namespace {

const QList<TTagPair> Tags = {{"<a>", "</a>"}, {"<b>", "</b>"}, {"*", "*"}, {"<ab>", "</ab>"}, {"", "</e>"}};

QString spansText(const TPlainText &p)
{
    QStringList out;
    for (const TSpan &s : p.Spans)
        out << QStringLiteral("%1:%2-%3").arg(s.Code).arg(s.Start).arg(s.End);
    return out.join(' ');
}

} // namespace

// Each span is code:start-end in the plain text, in the order of the begin tags.
TEST(CodedText, TagsBecomeSegmentsOfThePlainText)
{
    struct Case {
        const char *coded, *plain, *spans;
    } cases[] = {
        {"x <a>one</a> y", "x one y", "0:2-5"},
        {"<a>out <b>in</b> out</a>", "out in out", "0:0-10 1:4-6"},
        // A code inside itself: an end tag closes the latest of its code.
        {"<a>x <a>y</a> z</a>", "x y z", "0:0-5 0:2-3"},
        {"<a>x <b>y</a> z</b>", "x y z", "0:0-3 1:2-5"},
        // Tags without their partner stay text; a code with an empty tag takes no part.
        {"<a>open <b>b</b>", "<a>open b", "1:8-9"},
        {"stray </a> end </e>", "stray </a> end </e>", ""},
        {"*on* off *on*", "on off on", "2:0-2 2:7-9"},
        {"<ab>longest</ab>", "longest", "3:0-7"},
        {"<a></a>", "", "0:0-0"},
        {"two\r\n<a>lines\r\nhere</a>", "two\r\nlines\r\nhere", "0:5-16"},
    };
    for (const Case &c : cases) {
        const TPlainText p = StripTags(QString::fromUtf8(c.coded), Tags);
        EXPECT_EQ(p.Text, QString::fromUtf8(c.plain)) << c.coded;
        EXPECT_EQ(spansText(p), QString::fromUtf8(c.spans)) << c.coded;
    }
}

TEST(CodedText, PuttingTheTagsBackGivesTheCodedText)
{
    const char *cases[] = {
        "x <a>one</a> y <b>two</b>",
        "<a>out <b>in</b> out</a>",
        "<a><b>same span</b></a>",
        "<b><a>same span, other order</a></b>",
        "<a>x <a>y</a> z</a>",
        "<a>x <b>y</a> z</b>",
        "<a>end</a><b>begin</b>",
        "<a></a><b>x</b>",
        "<b><a></a>x</b>",
        "<a>x</a><b></b>",
        "<a>二 <b>嵌套</b> 段</a>\r\n<b>𠀀 surrogate</b>",
        "<a>open and *toggled* text",
    };
    for (const char *c : cases) {
        const QString coded = QString::fromUtf8(c);
        const TPlainText p = StripTags(coded, Tags);
        EXPECT_EQ(InsertTags(p.Text, p.Spans, Tags), coded) << c;
    }
}

TEST(CodedText, NestedSegmentsNestWhateverTheirOrder)
{
    // Listed inner first, they still nest; a place between CR and LF moves past the LF.
    const QList<TSpan> spans = {{1, 2, 3}, {0, 0, 5}, {1, 8, 10}, {0, 10, 10}};
    EXPECT_EQ(InsertTags("ab c de\r\nf", spans, Tags), "<a>ab<b> </b>c </a>de\r\n<b>f</b><a></a>");
}

TEST(CodedText, CodePointsCountAPairOfSurrogatesOnce)
{
    const QString text = QString::fromUtf8("a\xF0\xA0\x80\x80" "b\r\n\xF0\x9F\x98\x80" "c"); // a 𠀀 b CR LF 😀 c
    const TCodePoints points(text);
    EXPECT_EQ(points.Count(), 7);
    const qsizetype units[] = {0, 1, 3, 4, 5, 6, 8, 9};
    for (qsizetype cp = 0; cp <= 7; ++cp) {
        EXPECT_EQ(points.ToUnits(cp), units[cp]) << cp;
        EXPECT_EQ(points.FromUnits(units[cp]), cp) << cp;
    }
}
