// Adjudication: the agreed version follows the decisions, reads back as a coded
// version of the same text, and agrees with each coder wherever that coder held.
#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "study/Adjudication.h"

namespace {

const TTagArray codes = {StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")};

// The differences of the agreed text with version v that lie in a difference of
// the original comparison.
int differencesWhere(const TCoderAgreement &original, const QString &agreed, int v, int difference)
{
    const TCoderAgreement back =
        CompareVersions(codes, {"agreed", "v"}, {agreed, original.Texts[v]});
    const TDifference &d = original.All.Differences[difference];
    int n = 0;
    for (const TDifference &x : back.All.Differences)
        if (x.Code == d.Code && x.Begin < d.End && x.End > d.Begin)
            ++n;
    return n;
}

} // namespace

TEST(Adjudication, AgreedVersionHoldsWhatEachDecisionChose)
{
    const char *texts[] = {
        "I: <a>my mother</a> <b>helped</b>\r\nR: \xE5\xA6\x88<a>\xE5\xA6\x88</a>\xE5\xB8\xAE\xE6\x88\x91",
        "I: my <a>mother</a> <b>helped</b>\r\nR: <a>\xE5\xA6\x88\xE5\xA6\x88</a>\xE5\xB8\xAE\xE6\x88\x91",
        "I: <a>my mother <b>helped</b></a>\r\nR: \xE5\xA6\x88\xE5\xA6\x88\xE5\xB8\xAE\xE6\x88\x91",
    };
    QStringList utf;
    for (const char *t : texts)
        utf.append(QString::fromUtf8(t));
    const TCoderAgreement a = CompareVersions(codes, {"/c/1.txt", "/c/2.txt", "/c/3.txt"}, utf);
    ASSERT_GE(a.All.Differences.size(), 3);
    // Every way of deciding: each difference by turns to each version, all and none.
    const QList<int> kinds = {0, 1, 2, AllVersions, NoVersion};
    for (int shift = 0; shift < kinds.size(); ++shift) {
        QList<int> decisions;
        for (int k = 0; k < a.All.Differences.size(); ++k)
            decisions.append(kinds[(k + shift) % kinds.size()]);
        const QString agreed = AgreedText(a, decisions);
        SCOPED_TRACE(agreed.toStdString());
        // The same text without tags, so it compares with every version.
        const TCoderAgreement check = CompareVersions(codes, {"agreed", "1", "2", "3"}, {agreed, utf[0], utf[1], utf[2]});
        for (int k = 0; k < a.All.Differences.size(); ++k) {
            const TDifference &d = a.All.Differences[k];
            if (decisions[k] >= 0) {
                EXPECT_EQ(differencesWhere(a, agreed, decisions[k], k), 0) << k;
            }
            // Coded or not as decided, over the whole stretch.
            const bool on = decisions[k] == AllVersions || (decisions[k] >= 0 && d.Coders.contains(decisions[k] + 1));
            int coded = 0;
            for (const auto &[b, e] : check.Uncoded[0].Coded[d.Code])
                coded += std::max(0, std::min(e, d.End) - std::max(b, d.Begin));
            EXPECT_EQ(coded, on ? d.End - d.Begin : 0) << k;
        }
        // Where all versions agree, the agreed one agrees with them.
        for (int v = 0; v < 3; ++v)
            for (const TDifference &x : CompareVersions(codes, {"agreed", "v"}, {agreed, utf[v]}).All.Differences) {
                bool inside = false;
                for (const TDifference &d : a.All.Differences)
                    inside |= x.Code == d.Code && x.Begin < d.End && x.End > d.Begin;
                EXPECT_TRUE(inside) << x.Line << ":" << x.Column;
            }
    }
    // Every version holding everywhere gives that version's coding back.
    const QList<int> second(a.All.Differences.size(), 1);
    EXPECT_TRUE(CompareVersions(codes, {"agreed", "2"}, {AgreedText(a, second), utf[1]}).All.Differences.isEmpty());
}

TEST(Adjudication, EachVersionAtTheDifferenceAndTheDecisions)
{
    const TCoderAgreement a = CompareVersions(codes, {"/c/1.txt", "/c/2.txt"},
                                              {"one <a>two three</a> four", "one two <a>three</a> four"});
    ASSERT_EQ(a.All.Differences.size(), 1);
    const TDifference &d = a.All.Differences[0];
    EXPECT_EQ(d.Text, "two ");
    const TVersionPlace first = PlaceInVersion(a, 0, d, 4);
    EXPECT_EQ(first.Segment, "two three");
    EXPECT_EQ(first.Before, " <a>"); // four characters before, tags and all
    EXPECT_EQ(first.Inside, "two ");
    EXPECT_EQ(first.After, "thre");
    const TVersionPlace second = PlaceInVersion(a, 1, d, 4);
    EXPECT_EQ(second.Segment, "");
    EXPECT_EQ(second.Inside, "two ");
    EXPECT_EQ(second.After, "<a>t");
    EXPECT_EQ(DecisionText(a, 1), "2: 2.txt");
    EXPECT_EQ(DecisionText(a, AllVersions), "All versions");
    EXPECT_EQ(AgreedText(a, {NoVersion}), "one two <a>three</a> four");
    EXPECT_EQ(AgreedText(a, {AllVersions}), "one <a>two three</a> four");
    EXPECT_EQ(FormatDecisionsCsv(a, {1}), "\xEF\xBB\xBF"
                                         "Decisions\r\n"
                                         "Line,Column,Code,Coded in,Characters,Text,Holds,Document\r\n"
                                         "1,5,A,1,4,two ,2,/c/2.txt\r\n");
}

// Segments that begin or end at one place nest, whatever the order of their codes in
// the list: the agreed version never crosses tags that the versions did not cross.
TEST(Adjudication, AgreedTagsNestAtSharedEnds)
{
    const char *cases[] = {
        "<b>\xE5\x8C\x97\xE4\xBA\xAC\xE5\xBE\x88<a>\xE5\xBC\x80\xE5\xBF\x83</a></b>", // inner ends with outer
        "<a>\xE5\x8C\x97\xE4\xBA\xAC<b>\xE5\xBE\x88\xE5\xBC\x80</b></a>",
        "<b><a>\xE5\x8C\x97\xE4\xBA\xAC</a>\xE5\xBE\x88</b>", // inner begins with outer
        "<a><b>one</b> two</a>",
        "<a><b>same</b></a> <a>x</a><b>y</b>", // one stretch for both; one ends where the other begins
    };
    for (const char *text : cases) {
        const QString coded = QString::fromUtf8(text);
        const TCoderAgreement a = CompareVersions(codes, {"/c/1.txt", "/c/2.txt"}, {coded, coded});
        EXPECT_EQ(AgreedText(a, {}), coded);
    }
}
