// Agreement between two coders, against hand-computed counts, percentages and kappas.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/Errors.h"
#include "StudyFixture.h"
#include "study/Agreement.h"

namespace {

const TTagArray codes = {StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>"),
                         StudyCode("C", "<c>", "</c>")};

TAgreement compare(const char *first, const char *second)
{
    return CompareCoders(codes, "1.txt", QString::fromUtf8(first), "2.txt", QString::fromUtf8(second));
}

constexpr double none = -99; // kappa or percent undefined

double orNone(std::optional<double> v) { return v ? *v : none; }

} // namespace

TEST(Agreement, PerCodeCountsPercentAndKappa)
{
    struct Case {
        const char *name, *first, *second;
        qint64 both, firstOnly, secondOnly, neither;
        double percent, kappa;
    } cases[] = {
        {"total agreement", "<a>abc</a>defghij", "<a>abc</a>defghij", 3, 0, 0, 7, 100, 1},
        // chance = 3*3 + 7*7 = 58 of 100: (40 - 58) / (100 - 58)
        {"no overlap", "<a>abc</a>defghij", "abcdefg<a>hij</a>", 0, 3, 3, 4, 40, -18.0 / 42},
        // chance = 0*5 + 10*5 = 50: (50 - 50) / (100 - 50)
        {"one coder codes nothing", "<a>abcde</a>fghij", "abcdefghij", 0, 5, 0, 5, 50, 0},
        // chance = 4*4 + 6*6 = 52: (60 - 52) / (100 - 52)
        {"partial overlap", "<a>abcd</a>efghij", "ab<a>cdef</a>ghij", 2, 2, 2, 4, 60, 8.0 / 48},
        {"neither codes", "abcdefghij", "abcdefghij", 0, 0, 0, 10, 100, none},
        {"both code everything", "<a>abcdefghij</a>", "<a>abcdefghij</a>", 10, 0, 0, 0, 100, none},
        {"no text", "<a></a>", "", 0, 0, 0, 0, none, none},
        // Edges at or below U+0020 are not coded; a line break is one unit.
        {"trimmed edges", "<a> abc </a>d", " <a>abc</a> d", 3, 0, 0, 3, 100, 1},
        {"line break is one unit", "<a>ab\r\ncd</a>", "ab\r\ncd", 0, 5, 0, 0, 0, 0},
        {"other codes' tags are no text", "<a>x <b>y</b></a>z", "<a>x y</a>z", 3, 0, 0, 1, 100, 1},
        {"outside the BMP one unit", "<a>\xF0\x9F\x98\x80</a>\xE5\xAD\xA6", "\xF0\x9F\x98\x80\xE5\xAD\xA6", 0, 1, 0, 1, 50,
         0},
    };
    for (const Case &c : cases) {
        const TAgreement a = compare(c.first, c.second);
        const TAgreementCounts &n = a.Codes[0].Counts;
        EXPECT_EQ(n.Both, c.both) << c.name;
        EXPECT_EQ(n.FirstOnly, c.firstOnly) << c.name;
        EXPECT_EQ(n.SecondOnly, c.secondOnly) << c.name;
        EXPECT_EQ(n.Neither, c.neither) << c.name;
        EXPECT_EQ(a.Units, n.Units()) << c.name;
        EXPECT_NEAR(orNone(PercentAgreement(n)), c.percent, 1e-9) << c.name;
        EXPECT_NEAR(orNone(Kappa(n)), c.kappa, 1e-9) << c.name;
    }
}

TEST(Agreement, OverallPoolsTheCodesEitherCoderUsed)
{
    // A: both "ab"; B: only the first "ef"; C unused. Pooled over A and B, 20 units:
    // 2 both, 2 first only, 16 neither; chance = 4*2 + 16*18 = 296 of 400.
    const TAgreement a = compare("<a>ab</a>cd<b>ef</b>ghij", "<a>ab</a>cdefghij");
    EXPECT_EQ(a.CodesUsed, 2);
    EXPECT_EQ(a.Overall.Units(), 20);
    EXPECT_EQ(a.Overall.Both, 2);
    EXPECT_EQ(a.Overall.FirstOnly, 2);
    EXPECT_NEAR(*PercentAgreement(a.Overall), 90, 1e-9);
    EXPECT_NEAR(*Kappa(a.Overall), (18.0 * 20 - 296) / (400 - 296), 1e-9);
    EXPECT_FALSE(a.Codes[2].Used());

    const TAgreement nothing = compare("abc", "abc");
    EXPECT_EQ(nothing.CodesUsed, 0);
    EXPECT_FALSE(PercentAgreement(nothing.Overall));
    EXPECT_FALSE(Kappa(nothing.Overall));
}

TEST(Agreement, DifferencesAreTheStretchesOneCoderCodedAlone)
{
    const TAgreement a = compare("first\r\n<a>abc</a>d<b>ef</b>\r\n<a>\xE4\xBD\xA0\xE5\xA5\xBD</a>",
                                 "first\r\nab<a>cd</a><b>ef</b>\r\n\xE4\xBD\xA0\xE5\xA5\xBD");
    struct Expect {
        int code, coder, line, column;
        qint64 length;
        QString text;
    } expected[] = {
        {0, 1, 2, 1, 2, "ab"},
        {0, 2, 2, 4, 1, "d"},
        {0, 1, 3, 1, 2, QString::fromUtf8("\xE4\xBD\xA0\xE5\xA5\xBD")},
    };
    ASSERT_EQ(a.Differences.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const TDifference &d = a.Differences[i];
        const Expect &e = expected[i];
        EXPECT_EQ(d.Code, e.code) << i;
        EXPECT_EQ(d.Coder, e.coder) << i;
        EXPECT_EQ(d.Line, e.line) << i;
        EXPECT_EQ(d.Column, e.column) << i;
        EXPECT_EQ(d.Length, e.length) << i;
        EXPECT_EQ(d.Text, e.text) << i;
    }
    EXPECT_TRUE(compare("<a>x</a>y", "<a>x</a>y").Differences.isEmpty());
}

TEST(Agreement, DifferentTextsNameTheFirstLineAndColumn)
{
    struct Case {
        const char *first, *second, *where;
    } cases[] = {
        {"line one\r\n<a>line two</a>\r\nthird", "line one\r\nline tw0\r\nthird", "line 2, column 8:"},
        {"\xE7\xAC\xAC\xE4\xB8\x80\r\n\xE7\xAC\xAC\xE4\xBA\x8C", "\xE7\xAC\xAC\xE4\xB8\x80\r\n\xE7\xAC\xAC\xE4\xB8\x89",
         "line 2, column 2:"},
        {"abc", "<b>abc</b>\r\nd",
         "line 1, column 4: \"abc (the end of the text)\" in \"1.txt\", \"abc (a line break)\" in \"2.txt\""},
        {"\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80y",
         "line 1, column 2: \"\xF0\x9F\x98\x80x\" in \"1.txt\", \"\xF0\x9F\x98\x80y\" in \"2.txt\""},
        // The text around the difference, on its line only.
        {"one\r\na good <a>school</a> and that the rent", "one\r\na good schol and that the rent",
         "line 2, column 12: \"a good school and that \" in \"1.txt\", \"a good schol and that t\" in \"2.txt\""},
    };
    for (const Case &c : cases) {
        try {
            compare(c.first, c.second);
            ADD_FAILURE() << "no error: " << c.where;
        } catch (const EPlatformError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.where))) << e.message().toStdString();
        }
    }
}
