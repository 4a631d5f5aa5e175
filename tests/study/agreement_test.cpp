// Agreement between two coders, against hand-computed counts, percentages and kappas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Errors.h"
#include "StudyFixture.h"
#include "TestSupport.h"
#include "formats/IniFile.h"
#include "study/Agreement.h"
#include "study/StudyReport.h"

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

// Krippendorff's own examples for nominal alpha: two observers and binary values
// without missing data (0.095), and four observers, five values and missing data
// (0.743); the same from the count of coders per unit.
TEST(Agreement, KrippendorffAlphaAsPublished)
{
    const int a[] = {0, 1, 0, 0, 0, 0, 0, 0, 1, 0}, b[] = {1, 1, 1, 0, 0, 1, 0, 0, 0, 0};
    QList<QList<int>> binary;
    QList<qint64> coders(3, 0);
    for (int u = 0; u < 10; ++u) {
        binary.append({a[u], b[u]});
        ++coders[a[u] + b[u]];
    }
    EXPECT_NEAR(*KrippendorffAlpha(binary), 1 - 19.0 * 4 / (14 * 6), 1e-12);
    EXPECT_NEAR(*KrippendorffAlpha(binary), 0.095, 5e-4);
    EXPECT_NEAR(*KrippendorffAlpha(coders), *KrippendorffAlpha(binary), 1e-12);

    const QList<QList<int>> nominal = {{1, 1, 1},    {2, 2, 3, 2}, {3, 3, 3, 3}, {3, 3, 3, 3},
                                       {2, 2, 2, 2}, {1, 2, 3, 4}, {4, 4, 4, 4}, {1, 1, 2, 1},
                                       {2, 2, 2, 2}, {5, 5, 5},    {1, 1},       {3}};
    EXPECT_NEAR(*KrippendorffAlpha(nominal), 0.743, 5e-4);

    EXPECT_FALSE(KrippendorffAlpha(QList<QList<int>>{{1, 1}, {1, 1}}));     // one value only
    EXPECT_FALSE(KrippendorffAlpha(QList<QList<int>>{{1}, {2}}));           // nothing pairable
    EXPECT_FALSE(KrippendorffAlpha(QList<qint64>{5, 0, 0}));                // nobody codes anything
    EXPECT_FALSE(KrippendorffAlpha(QList<qint64>{3, 4}));                   // one coder
    EXPECT_EQ(*KrippendorffAlpha(QList<qint64>{6, 0, 0, 4}), 1.0);          // all agree
}

// Three versions of ten characters, worked out by hand.
TEST(Agreement, ThreeVersionsAlphaCodedTextAndPairs)
{
    // A: 1 codes abc, 2 codes ab, 3 nothing: a, b by two coders, c by one, 7 by none.
    const TCoderAgreement v = CompareVersions(codes, {"1.txt", "2.txt", "3.txt"},
                                              {"<a>abc</a>defghij", "<a>ab</a>cdefghij", "abcdefghij"});
    const TAgreementCode &a = v.All.Codes[0];
    EXPECT_EQ(a.Coders, (QList<qint64>{7, 1, 2, 0}));
    // n = 30 values, 5 ones, o01 = 1*1*2/2 + 2*2*1/2 = 3: alpha = 1 - 29*3 / (5*25).
    EXPECT_NEAR(*KrippendorffAlpha(a.Coders), 1 - 87.0 / 125, 1e-12);
    // Coded text only: 3 units, n = 9, 5 ones, o01 = 3: 1 - 8*3 / (5*4).
    EXPECT_NEAR(*KrippendorffAlpha(CodedOnly(a.Coders)), 1 - 24.0 / 20, 1e-12);
    EXPECT_EQ(v.All.CodesUsed, 1);
    EXPECT_EQ(v.All.OverallCoders, a.Coders);

    ASSERT_EQ(v.Pairs.size(), 3);
    EXPECT_EQ(v.PairOf, (QList<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 2}}));
    EXPECT_EQ(v.Pairs[0].Codes[0].Counts.Both, 2);
    EXPECT_EQ(v.Pairs[0].Codes[0].Counts.FirstOnly, 1);
    EXPECT_EQ(v.Pairs[1].Codes[0].Counts.FirstOnly, 3);
    EXPECT_EQ(v.Pairs[2].Codes[0].Counts.FirstOnly, 2);
    EXPECT_EQ(v.Pairs[2].Second, "3.txt");

    // a, b: 1 and 2 code them; c: 1 alone.
    ASSERT_EQ(v.All.Differences.size(), 2);
    EXPECT_EQ(v.All.Differences[0].Coders, (QList<int>{1, 2}));
    EXPECT_EQ(v.All.Differences[0].Coder, 0);
    EXPECT_EQ(v.All.Differences[0].Text, "ab");
    EXPECT_EQ(v.All.Differences[1].Coders, (QList<int>{1}));
    EXPECT_EQ(v.All.Differences[1].Coder, 1);
    EXPECT_EQ(v.All.Differences[1].Column, 3);

    EXPECT_THROW(CompareVersions(codes, {"1.txt"}, {"x"}), EPlatformError);
    EXPECT_THROW(CompareVersions(codes, {"1.txt", "2.txt", "3.txt"}, {"ab", "ab", "<a>ac</a>"}), EPlatformError);
}

TEST(Agreement, CodedTextOnly)
{
    // partial overlap: 2 both, 2 and 2 alone; over those 6: 2 agree; chance 4*4 + 2*2 = 20 of 36.
    const TAgreement a = compare("<a>abcd</a>efghij", "ab<a>cdef</a>ghij");
    const TAgreementCounts coded = CodedOnly(a.Codes[0].Counts);
    EXPECT_EQ(coded.Units(), 6);
    EXPECT_NEAR(*PercentAgreement(coded), 100.0 / 3, 1e-9);
    EXPECT_NEAR(*Kappa(coded), (2.0 * 6 - 20) / (36 - 20), 1e-9);
    // Both code the same: every coded unit agrees, and kappa has nothing to go on.
    const TAgreementCounts same = CodedOnly(compare("<a>ab</a>c", "<a>ab</a>c").Codes[0].Counts);
    EXPECT_EQ(*PercentAgreement(same), 100);
    EXPECT_FALSE(Kappa(same));
    EXPECT_FALSE(PercentAgreement(CodedOnly(compare("abc", "abc").Codes[0].Counts)));
}

TEST(Agreement, SegmentsMatchByTheShareOfTheLonger)
{
    // 1: ten characters; 2: the first nine (90 % of the longer); 3: the last five.
    const QStringList texts = {"<a>abcdefghij</a>", "<a>abcdefghi</a>j", "abcde<a>fghij</a>"};
    struct Case {
        int threshold;
        qint64 matched1, matched2, matched3;
    } cases[] = {{90, 1, 1, 0}, {91, 0, 0, 0}, {50, 1, 1, 1}, {40, 1, 1, 1}};
    for (const Case &c : cases) {
        const TCoderAgreement v = CompareVersions(codes, {"1", "2", "3"}, texts, c.threshold);
        const QList<TSegmentCounts> &s = v.All.Codes[0].Segments;
        EXPECT_EQ(s[0].Segments, 1);
        EXPECT_EQ(s[0].Matched, c.matched1) << c.threshold;
        EXPECT_EQ(s[1].Matched, c.matched2) << c.threshold;
        EXPECT_EQ(s[2].Matched, c.matched3) << c.threshold;
        EXPECT_EQ(v.All.Threshold, c.threshold);
    }
    const TCoderAgreement v = CompareVersions(codes, {"1", "2", "3"}, texts);
    EXPECT_NEAR(*MatchedPercent(v.All.AllSegments()), 200.0 / 3, 1e-9);
    // Pairs match on their own: 1 and 3 share five of ten.
    EXPECT_EQ(v.Pairs[1].AllSegments().Matched, 0);
    EXPECT_EQ(v.Pairs[0].AllSegments().Matched, 2);
    // A line break is one unit of a segment's length; other codes' segments never match.
    const TAgreement lines = compare("<a>ab\r\ncd</a>", "<a>ab\r\ncd</a>");
    EXPECT_EQ(lines.Codes[0].Segments[0].Matched, 1);
    const TAgreement other = compare("<a>ab</a>", "<b>ab</b>");
    EXPECT_EQ(other.AllSegments().Matched, 0);
    EXPECT_FALSE(MatchedPercent(compare("ab", "ab").AllSegments()));
}

// A class of 40 students coding one text: more versions than a 32-bit mask holds.
// Every character's coders, counted here one by one, and the differences (the
// stretches some but not all code) agree with the measure; so do the report's
// bytes on one thread and on every core.
TEST(Agreement, FortyVersionsOnEveryCoreAsOnOne)
{
    constexpr int versions = 40, words = 60;
    QStringList names, texts;
    QString plain;
    // coded[v][c]: per character of the plain text, whether version v codes it with code c.
    std::vector<std::vector<std::vector<char>>> coded(versions, std::vector<std::vector<char>>(2));
    for (int v = 0; v < versions; ++v) {
        QString t;
        for (int w = 0; w < words; ++w) {
            const QString word = QString("w%1 ").arg(w);
            // Code A on some words (neighbours too, so segments touch), code B nested
            // inside A or alone, each version differently.
            const bool a = (w * 7 + v) % 5 < 2, b = (w * 3 + v * v) % 7 == 0;
            const QString inner = b ? "<b>" + word.trimmed() + "</b> " : word;
            t += a ? "<a>" + inner.trimmed() + "</a> " : inner;
            if (v == 0)
                plain += word;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < word.size(); ++i)
                    coded[v][c].push_back((c == 0 ? a : b) && i + 1 < word.size());
        }
        names << QString("%1.txt").arg(v + 1);
        texts << t;
    }
    const TCoderAgreement one = CompareVersions(codes, names, texts, DefaultSegmentThreshold, 1);
    const TCoderAgreement all = CompareVersions(codes, names, texts);
    ASSERT_EQ(one.All.Versions.size(), versions);
    EXPECT_EQ(one.Pairs.size(), versions * (versions - 1) / 2);
    ASSERT_EQ(one.Uncoded[0].Text, plain);
    int differences = 0;
    for (int c = 0; c < 2; ++c) {
        QList<qint64> coders(versions + 1, 0);
        for (int i = 0; i < plain.size(); ++i) {
            int k = 0;
            for (int v = 0; v < versions; ++v)
                k += coded[v][c][i];
            ++coders[k];
            // A stretch of one set of coders starts here when it differs from the last.
            bool starts = i == 0;
            for (int v = 0; v < versions && !starts; ++v)
                starts = coded[v][c][i] != coded[v][c][i - 1];
            differences += starts && k > 0 && k < versions;
        }
        EXPECT_EQ(one.All.Codes[c].Coders, coders) << "code " << c;
    }
    EXPECT_EQ(one.All.Differences.size(), differences);
    EXPECT_EQ(FormatAgreementCsv(one), FormatAgreementCsv(all));

    EXPECT_THROW(CompareVersions(codes, QStringList(MaxVersions + 1, "x.txt"), QStringList(MaxVersions + 1, "x")),
                 EPlatformError);
}

TEST(Agreement, RestrictedToRespondentsLeavesTheInterviewerOut)
{
    TIniFile ini(DataPath("speakers/codes.ini"));
    TTagArray tags;
    ReadTagList(ini, tags);
    const QString first = EditorTextOf("speakers/focusgroup-coded.txt");
    // The second coder also codes the interviewer's "Welcome" (left out) and leaves
    // Maria's "two years." uncoded (counted).
    QString second = first;
    second.replace("Interviewer: Welcome", "Interviewer: <job>Welcome</job>")
        .replace("<job>two years.</job>", "two years.");
    const TSpeakerChoice respondents{DefaultSpeakerPattern, {"Maria", "Tom", "Toom", "R1", "Li", "Ana"}};
    const TCoderAgreement a = CompareVersions(tags, {"A", "B"}, {first, second}, DefaultSegmentThreshold, 0, &respondents);
    // The respondents' turns after their labels, a CR LF one unit: 30 + 44 + 16 + 24
    // + 7 + 8 + 11 + 5 + 3 + 8.
    EXPECT_EQ(a.All.Units, 156);
    const TAgreementCounts &job = a.All.Codes[0].Counts;
    EXPECT_EQ((std::vector<qint64>{job.Both, job.FirstOnly, job.SecondOnly, job.Neither}),
              (std::vector<qint64>{2, 10, 0, 144}));
    // The place segment from Tom's turn into Toom's counts without Toom's label:
    // 6 + 42 + 14 + 10.
    const TAgreementCounts &place = a.All.Codes[1].Counts;
    EXPECT_EQ((std::vector<qint64>{place.Both, place.FirstOnly, place.SecondOnly, place.Neither}),
              (std::vector<qint64>{72, 0, 0, 84}));
    EXPECT_EQ(a.All.Codes[0].Segments[0].Segments, 2);
    EXPECT_EQ(a.All.Codes[0].Segments[0].Matched, 1);
    EXPECT_EQ(a.All.Codes[0].Segments[1].Segments, 1);
    EXPECT_EQ(a.All.Codes[1].Segments[0].Segments, 4);
    ASSERT_EQ(a.All.Differences.size(), 1);
    EXPECT_EQ(a.All.Differences[0].Text, "two years.");
    // Unrestricted, the interviewer's codes count too; the versions stay whole.
    const TCoderAgreement whole = CompareVersions(tags, {"A", "B"}, {first, second});
    EXPECT_EQ(whole.All.Differences.size(), 2);
    EXPECT_EQ(a.Uncoded[1].Coded[0], whole.Uncoded[1].Coded[0]);
}

TEST(Agreement, TextWithoutTagsByOneUncoderForMany)
{
    struct Case {
        const char *coded, *text;
        QList<QList<std::pair<int, int>>> ranges;
    };
    const std::vector<Case> cases = {
        {"<a>x</a>", "x", {{{0, 1}}, {}, {}}},
        {"p <a>q <b>r</b></a>s", "p q rs", {{{2, 5}}, {{4, 5}}, {}}},
        {"<a></a><b>y</b><c> z </c>", "y z ", {{}, {{0, 1}}, {{2, 3}}}},
        {"t <a>open only", "t <a>open only", {{}, {}, {}}}, // a begin tag without end is text
        {"\u4e2d<c>\u6587</c>\u5b57", "\u4e2d\u6587\u5b57", {{}, {}, {{1, 2}}}},
        {"", "", {{}, {}, {}}},
        {"<a><b>x</b>y</a>", "xy", {{{0, 2}}, {{0, 1}}, {}}}, // tags that touch, at both ends
        // Trimmed past another code's tags; outside the BMP.
        {"<a> <b> \xF0\x9F\x98\x80</b> </a>\r\n<c>\t</c>", "  \xF0\x9F\x98\x80 \r\n\t", {{{2, 4}}, {{2, 4}}, {}}},
    };
    // One uncoder for every text, as each thread keeps one, each text's memory
    // handed back for the next: nothing of one text may reach the next.
    TUncoder uncoder(codes);
    for (int pass = 0; pass < 2; ++pass)
        for (const Case &c : cases) {
            const QString coded = QString::fromUtf8(c.coded);
            TUncodedText u = uncoder(coded);
            EXPECT_EQ(u.Text, QString::fromUtf8(c.text)) << c.coded;
            EXPECT_EQ(u.Coded, c.ranges) << c.coded;
            ASSERT_EQ(u.Source.size(), u.Text.size() + 1) << c.coded;
            EXPECT_EQ(u.Source.back(), coded.size()) << c.coded;
            for (qsizetype i = 0; i < u.Text.size(); ++i) {
                EXPECT_EQ(coded[u.Source[i]], u.Text[i]) << c.coded << " at " << i;
                if (i > 0) {
                    EXPECT_LT(u.Source[i - 1], u.Source[i]) << c.coded;
                }
            }
            EXPECT_EQ(UncodeText(coded, codes).Source, u.Source) << c.coded;
            // Without the table, every place is still found.
            TUncodedText lean = uncoder.WithoutSource(coded);
            EXPECT_TRUE(lean.Source.isEmpty()) << c.coded;
            EXPECT_EQ(lean.Text, u.Text) << c.coded;
            EXPECT_EQ(lean.Coded, u.Coded) << c.coded;
            for (int i = 0; i <= int(u.Text.size()); ++i)
                EXPECT_EQ(lean.SourceOf(i), u.Source[i]) << c.coded << " at " << i;
            uncoder.Recycle(std::move(lean));
            // Without the text too: the same segments and places.
            TUncodedText places = uncoder.PlacesOnly(coded);
            EXPECT_TRUE(places.Text.isEmpty() && places.Source.isEmpty()) << c.coded;
            EXPECT_EQ(places.Coded, u.Coded) << c.coded;
            for (int i = 0; i <= int(u.Text.size()); ++i)
                EXPECT_EQ(places.SourceOf(i), u.Source[i]) << c.coded << " at " << i;
            uncoder.Recycle(std::move(places));
            uncoder.Recycle(std::move(u));
        }
}
