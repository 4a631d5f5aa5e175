/*
 * Checks the edits that rename, merge, move and remove the tags of a code within one text. The
 * functions take the text and the codes and hand back a TCodeRewrite, which changes nothing by
 * itself: Apply makes the new text from the one it was worked out for. The same object tells how
 * many tags change, which places are touched and where an old index ends up. Texts that would mix
 * up two codes are refused with an exception before there is any rewrite to apply.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "RecodeSupport.h"
#include "patterns/RegExpr.h"
#include "recode/CodeChanges.h"
#include "stats/Statistics.h"

namespace {

const auto code = TestCode;

const TTagInfo A = code("A", "<a>", "</a>"), B = code("B", "<b>", "</b>"), R = code("R", "<r>", "</r>");
// Tags that are pattern text: literal parentheses in the begin tag, "." in the end tag.
const TTagInfo Q = code("Q", "(q)", "<.q>");

QString u8(const char *s) { return QString::fromUtf8(s); }

// Begin and end tags count singly, so two whole segments make 4, and a segment with a stray begin
// tag makes 3.
struct RenameCase {
    const char *text, *renamed;
    int tags;
};

TEST(RenameTags, RewritesEveryTagOfTheCodeAlone)
{
    const RenameCase cases[] = {
        {"x <a>one</a> y <a>two</a>", "x <r>one</r> y <r>two</r>", 4},
        {"<a>x <a>y</a> z</a>", "<r>x <r>y</r> z</r>", 4},       // nested in itself, stray end
        {"<b><a>x</a></b> <a>", "<b><r>x</r></b> <r>", 3},         // other codes stay; stray begin
        {"他说<a>我们很好</a>。", "他说<r>我们很好</r>。", 2},
        {"no tags", "no tags", 0},
    };
    for (const RenameCase &c : cases) {
        const QString text = u8(c.text);
        const TCodeRewrite r = RenameTags(text, A, R);
        EXPECT_EQ(r.Apply(text), u8(c.renamed)) << c.text;
        EXPECT_EQ(r.TagsChanged(), c.tags) << c.text;
    }
}

TEST(RenameTags, TagsThatArePatternTextAreFoundAsStatisticsFindsThem)
{
    // The dot in Q's end tag matches the slash here, while the parentheses of the begin tag are
    // plain characters. Read as a group they would match q alone and leave the parentheses behind
    // in the text.
    const QString text = u8("(q)文本</q> and (q)more</q>");
    EXPECT_EQ(RenameTags(text, Q, R).Apply(text), u8("<r>文本</r> and <r>more</r>"));
}

TEST(RenameTags, RefusesTagsAlreadyInTheText)
{
    // Once renamed, x could no longer be told from the segment R already has. A tag that is no
    // valid pattern fails with a different exception, ERegExpr.
    const QString text = "<a>x</a> <r>y</r>";
    EXPECT_THROW(RenameTags(text, A, R), ECodeChangeError);
    EXPECT_THROW(RenameTags(text, code("Broken", "<a>", "</a)"), R), ERegExpr);
}

struct MergeCase {
    const char *text;
    const char *keepBoth, *join;
};

TEST(MergeCodes, KeepsBothWhereTheyCanJoinsWhereTheyMust)
{
    // A is merged into B, so B's tags are the ones that remain. Only blanks may lie between
    // touching segments: the Chinese comma in the last case keeps the two apart even when joining.
    const MergeCase cases[] = {
        // apart
        {"<a>x</a> and <b>y</b>", "<b>x</b> and <b>y</b>", "<b>x</b> and <b>y</b>"},
        // touching: only blanks, or nothing, between
        {"<a>x</a> <b>y</b>", "<b>x</b> <b>y</b>", "<b>x y</b>"},
        {"<b>x</b><a>y</a>", "<b>x</b><b>y</b>", "<b>xy</b>"},
        // nested either way, crossing, the same stretch: always one segment
        {"<b>x <a>y</a> z</b>", "<b>x y z</b>", "<b>x y z</b>"},
        {"<a>x <b>y</b> z</a>", "<b>x y z</b>", "<b>x y z</b>"},
        {"<a>x <b>y</a> z</b>", "<b>x y z</b>", "<b>x y z</b>"},
        {"<a><b>x</b></a>", "<b>x</b>", "<b>x</b>"},
        // a chain of overlaps is one segment
        {"<a>1 <b>2</a> 3 <a>4</b> 5</a>", "<b>1 2 3 4 5</b>", "<b>1 2 3 4 5</b>"},
        // stray tags of both codes go: they would pair with the merged tags
        {"</b> <a>x</a> </a> <b>y", " <b>x</b>  y", " <b>x</b>  y"},
        {"<a>我们</a>，<b>很好</b>", "<b>我们</b>，<b>很好</b>", "<b>我们</b>，<b>很好</b>"},
    };
    for (const MergeCase &c : cases) {
        const QString text = u8(c.text);
        for (auto [mode, expected] : {std::pair{TMergeMode::KeepBoth, c.keepBoth}, std::pair{TMergeMode::Join, c.join}}) {
            const QString merged = MergeCodes(text, A, B, mode).Apply(text);
            EXPECT_EQ(merged, u8(expected)) << c.text << (mode == TMergeMode::Join ? " (join)" : " (keep both)");
        }
    }
}

TEST(MergeCodes, ThePreviewSaysWhereKeepingBothHadToJoin)
{
    // The segment y already has B's tags and is no place of its own when both are kept. Joining
    // makes one place of x and y, measured in the old text: 8 + 1 + 8 = 17.
    const QString text = "<a>x</a> <b>y</b>; <b>p <a>q</a></b>";
    const TCodeRewrite keep = MergeCodes(text, A, B, TMergeMode::KeepBoth);
    std::vector<TChangePlace::Kind> kinds;
    for (const TChangePlace &p : keep.Places)
        kinds.push_back(p.What);
    EXPECT_EQ(kinds, (std::vector{TChangePlace::Renamed, TChangePlace::JoinedNested}));
    const TCodeRewrite join = MergeCodes(text, A, B, TMergeMode::Join);
    ASSERT_EQ(join.Places.size(), 2u);
    EXPECT_EQ(join.Places[0].What, TChangePlace::Joined);
    EXPECT_EQ(join.Places[0].Length, 17); // "<a>x</a> <b>y</b>"
}

TEST(MoveSegments, MovesTheChosenSegmentsCountingOnlyRealOnes)
{
    // Segments are numbered from 0 and the blank one gets no number, so 0, 1 and 2 are the texts
    // 1, 2 and 3. Choosing 0 and 2 therefore leaves the text 2 with A.
    const QString text = "<a>1</a> <a> </a> <a>2</a> <b><a>3</a></b>";
    const TCodeRewrite r = MoveSegments(text, A, {0, 2}, R);
    EXPECT_EQ(r.Apply(text), "<r>1</r> <a> </a> <a>2</a> <b><r>3</r></b>");
    // A single stray tag of the target code is enough for a refusal, as it could pair with the
    // moved tags.
    EXPECT_THROW(MoveSegments("<a>x</a> <r>", A, {0}, R), ECodeChangeError);
}

TEST(RemoveTags, TakesEveryTagAwayAndKeepsTheText)
{
    const QString text = u8("<a>x <a>y</a> z</a> </a><b>天<a></b>");
    const TCodeRewrite r = RemoveTags(text, A);
    EXPECT_EQ(r.Apply(text), u8("x y z <b>天</b>"));
    EXPECT_EQ(r.TagsChanged(), 6);
    EXPECT_TRUE(SegmentRanges(r.Apply(text), A).empty());
}

TEST(CodeRewrite, NewIndexFollowsTheEdits)
{
    // The begin tag fills 2 to 4 and the end tag 7 to 10. An index inside a tag falls to where the
    // tag stood, so 3 becomes 2; "e" loses both tags before it, 11 - 3 - 4 = 4.
    const QString text = "ab<a>cd</a>ef";
    const TCodeRewrite r = RemoveTags(text, A);
    ASSERT_EQ(r.Apply(text), "abcdef");
    EXPECT_EQ(r.NewIndex(1), 1);
    EXPECT_EQ(r.NewIndex(3), 2); // inside the begin tag
    EXPECT_EQ(r.NewIndex(5), 2); // "c"
    EXPECT_EQ(r.NewIndex(11), 4); // "e"
}

} // namespace
