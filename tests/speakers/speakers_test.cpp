/*
 * Checks how a transcript is split into speaker turns and what is built on them: the list of
 * speakers, the merging of labels and the text of chosen speakers. FindTurns gives the turns
 * straight from a text, while a TSpeakerTurns is filled by Scan before it is asked anything. Later
 * edits reach it through Update or Follow, and the outcome of Update is compared with a fresh scan
 * of the edited text. Positions count both characters of a CR LF.
 */
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "patterns/RegExpr.h"
#include "speakers/Speakers.h"

namespace {

// As the editor reports it: every line break a CR LF.
QString crlf(QString t)
{
    // Existing CR LF pairs are reduced to LF first; otherwise the second replacement would turn
    // "\r\n" into "\r\r\n".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return t;
}

QString focusGroup()
{
    return EditorTextOf("speakers/focusgroup.txt");
}

// Each turn as "speaker|its own text" with line breaks as "/".
QStringList describe(const QString &text, const TTurnList &turns)
{
    QStringList out;
    // The stretch up to End takes in the line break that closes the turn, so "A: one\nB: two"
    // gives "A|one/" with a slash and "B|two" without.
    for (const TTurn &t : turns)
        out << t.Speaker + u'|' + text.mid(t.TextStart, t.End - t.TextStart).replace("\r\n", "/");
    return out;
}

struct TurnCase {
    const char *name;
    const char *text;
    QStringList turns;
};

class TurnsOf : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnsOf, Text)
{
    const QString text = crlf(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(describe(text, FindTurns(text)), GetParam().turns);
}

// The long label has 51 characters, past the limit of 40. An ASCII colon opens a turn only before
// a blank, so "10:30" and "A:" at the end of a line do not count, while the full-width colon needs
// no blank after it.
INSTANTIATE_TEST_SUITE_P(
    Speakers, TurnsOf,
    testing::Values(
        TurnCase{"TwoSpeakers", "A: one\nB: two", {"A|one/", "B|two"}},
        TurnCase{"ParagraphWithoutLabelContinues", "A: one\nmore\nB: two\n", {"A|one/more/", "B|two/"}},
        TurnCase{"TextBeforeTheFirstLabelHasNoSpeaker", "Title\nA: one", {"A|one"}},
        TurnCase{"LabelInsideAParagraphIsNone", "A: he said: no, so B: then\nC: x", {"A|he said: no, so B: then/", "C|x"}},
        TurnCase{"IndentedLabelCounts", "  A: one\n\tB: two", {"A|one/", "B|two"}},
        TurnCase{"LabelIsTrimmed", "Dr  Who  : hi", {"Dr  Who|hi"}},
        TurnCase{"FullWidthColon", "主持人：大家好\n受访者：你好", {"主持人|大家好/", "受访者|你好"}},
        TurnCase{"ColonNeedsABlank", "http://example.org\n10:30 start", {}},
        TurnCase{"LabelAtMostFortyCharacters",
                 "This sentence is far too long to be a speaker label: no\nA: yes",
                 {"A|yes"}},
        TurnCase{"EmptyLabelIsNone", ": nothing\n  : nothing", {}},
        TurnCase{"ColonAtTheEndOfALine", "A:\nB: two", {"B|two"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Speakers, FocusGroupTurns)
{
    const QString text = focusGroup();
    EXPECT_EQ(describe(text, FindTurns(text)),
              (QStringList{"Interviewer|Welcome. What was your first job?/", "Maria|A bakery./I stayed two years./",
                           "Tom|A warehouse. The foreman said: work harder./", "Toom|Then an office./",
                           "e.g.|offices in town/", "Interviewer|And you?/", "R1|None before university./",
                           "Li|我喜欢同事。/", "Ana|Me too./", "Interviewer|Thanks./", "Maria|Same here./",
                           "R1|Yes./", "Li|对。/", "Ana|Agreed./"}));
}

TEST(Speakers, FocusGroupList)
{
    const QString text = focusGroup();
    TSpeakerTurns turns;
    turns.Scan(text);
    // In order of first appearance. The characters leave out labels and line breaks: Maria has 9 +
    // 19 in her first turn and 10 in her second, 38 in all. Tom and Toom share group 0; -1 means
    // no look-alike.
    const std::vector<TSpeakerInfo> expected = {
        {"Interviewer", 3, 48, -1, false, ""},
        {"Maria", 2, 38, -1, false, ""},
        {"Tom", 1, 43, 0, false, ""},
        {"Toom", 1, 15, 0, false, ""},
        {"e.g.", 1, 15, -1, true, "looks like \"e.g\""},
        {"R1", 2, 27, -1, false, ""},
        {"Li", 2, 8, -1, false, ""},
        {"Ana", 2, 14, -1, false, ""},
    };
    EXPECT_EQ(SummarizeSpeakers(turns, text), expected);
}

struct AlikeCase {
    QStringList labels;
    QList<int> groups; // per label
};

class NearDuplicates : public testing::TestWithParam<AlikeCase> {};

TEST_P(NearDuplicates, Grouped)
{
    QString text;
    for (const QString &l : GetParam().labels)
        text += l + ": x\r\n" + l + ": y\r\n";
    TSpeakerTurns turns;
    turns.Scan(text);
    QList<int> groups;
    for (const TSpeakerInfo &s : SummarizeSpeakers(turns, text))
        groups << s.Group;
    EXPECT_EQ(groups, GetParam().groups);
}

// Case and blanks do not tell labels apart, but differing digits do. One changed letter joins
// Maria and Mario yet not the shorter Tom and Tim, while the added letter in Toom joins it to Tom.
INSTANTIATE_TEST_SUITE_P(Speakers, NearDuplicates,
                         testing::Values(AlikeCase{{"Tom", "Toom"}, {0, 0}}, AlikeCase{{"R1", "R 1"}, {0, 0}},
                                         AlikeCase{{"maria", "Maria", "MARIA"}, {0, 0, 0}},
                                         AlikeCase{{"R1", "R2", "R10"}, {-1, -1, -1}},
                                         AlikeCase{{"Tom", "Tim"}, {-1, -1}},
                                         AlikeCase{{"Maria", "Mario", "Ana"}, {0, 0, -1}}));

struct UnlikelyCase {
    const char *label;
    int uses;
    bool unlikely;
};

class UnlikelySpeaker : public testing::TestWithParam<UnlikelyCase> {};

TEST_P(UnlikelySpeaker, Flagged)
{
    // Anchor comes first in the text, so the label under test is the second entry of the summary.
    QString text = "Anchor: a\r\nAnchor: b\r\n";
    for (int i = 0; i < GetParam().uses; ++i)
        text += QString::fromUtf8(GetParam().label) + ": text\r\n";
    TSpeakerTurns turns;
    turns.Scan(text);
    const std::vector<TSpeakerInfo> all = SummarizeSpeakers(turns, text);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].Unlikely, GetParam().unlikely) << all[1].Why.toStdString();
}

// "Noted Person" shows that a label merely beginning with "Note" is not flagged, and Maria that a
// second use clears a name.
INSTANTIATE_TEST_SUITE_P(Speakers, UnlikelySpeaker,
                         testing::Values(UnlikelyCase{"For example", 3, true}, UnlikelyCase{"e.g.", 2, true},
                                         UnlikelyCase{"Note", 2, true}, UnlikelyCase{"例如", 2, true},
                                         UnlikelyCase{"Maria", 1, true}, UnlikelyCase{"Maria", 2, false},
                                         UnlikelyCase{"Noted Person", 2, false}));

// Edits made one by one keep the turns exactly as a fresh scan finds them.
struct EditCase {
    const char *name;
    int from;
    // A negative count removes everything from the start position to the end.
    int removed;
    const char *added;
};

class TurnsFollowEdit : public testing::TestWithParam<EditCase> {};

TEST_P(TurnsFollowEdit, AsAFreshScan)
{
    const QString before = focusGroup();
    TSpeakerTurns turns;
    turns.Scan(before);
    const EditCase &e = GetParam();
    const QString added = QString::fromUtf8(e.added);
    const int removed = e.removed < 0 ? int(before.size()) - e.from : e.removed;
    const QString after = QString(before).replace(e.from, removed, added);
    turns.Update(after, e.from, removed, int(added.size()));
    TSpeakerTurns fresh;
    fresh.Scan(after);
    EXPECT_EQ(turns.Labels(), fresh.Labels());
}

// The offsets rest on the opening paragraph of the sample: its label fills 0 to 10, the colon
// stands at 11 and the line break at 46 and 47. Changing the start of that sample moves them. The
// insertion at 10 splits the label itself.
INSTANTIATE_TEST_SUITE_P(Speakers, TurnsFollowEdit,
                         testing::Values(EditCase{"RenameALabel", 0, 11, "Moderator"},
                                         EditCase{"BreakALabel", 11, 1, ""},
                                         EditCase{"NewParagraphWithLabel", 10, 0, "\r\nAna: hello\r\n"},
                                         EditCase{"JoinTwoParagraphs", 46, 2, " "},
                                         EditCase{"TypeInATurn", 20, 0, "x"},
                                         EditCase{"TakeAwayEverything", 0, -1, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Speakers, EditingALabelChangesTheSpeaker)
{
    const QString before = crlf("Tom: a\nb\nAna: c");
    TSpeakerTurns turns;
    turns.Scan(before);
    const QString after = crlf("Tim: a\nb\nAna: c");
    // Follow gets only the new text and no position. Tom and Tim are equally long, so comparing
    // lengths would not reveal the change.
    turns.Follow(after);
    EXPECT_EQ(describe(after, turns.Turns()), (QStringList{"Tim|a/b/", "Ana|c"}));
}

TEST(Speakers, RandomEditsAsAFreshScan)
{
    // The fixed seed gives the same edits on every run, so a failing step can be repeated.
    std::mt19937 random(7);
    const QStringList pieces = {"A: ", "B：", "\r\n", "x", ":", " ", "R1: y", "e.g.: "};
    QString text = focusGroup();
    TSpeakerTurns turns;
    turns.Scan(text);
    for (int step = 0; step < 400; ++step) {
        const int from = int(random() % (text.size() + 1));
        // At most 3 characters and never past the end: with from at the end the divisor is min(4,
        // 1) = 1, so nothing is removed.
        const int removed = int(random() % std::min<qsizetype>(4, text.size() - from + 1));
        const QString added = random() % 3 ? pieces[int(random() % pieces.size())] : QString();
        text.replace(from, removed, added);
        // The same object is carried through all 400 edits, each reported once the text is
        // changed, so damage left by one step can show in a later one.
        turns.Update(text, from, removed, int(added.size()));
        TSpeakerTurns fresh;
        fresh.Scan(text);
        ASSERT_EQ(turns.Labels(), fresh.Labels()) << "step " << step;
    }
}

TEST(Speakers, SpeakersOfAStretch)
{
    const QString text = focusGroup();
    TSpeakerTurns turns;
    turns.Scan(text);
    const int maria = int(text.indexOf("A bakery")), toom = int(text.indexOf("Then an"));
    EXPECT_EQ(turns.SpeakersIn(maria, maria + 5), QStringList{"Maria"});
    EXPECT_EQ(turns.SpeakersIn(maria, toom + 3), (QStringList{"Maria", "Tom", "Toom"}));
    // The title puts 7 characters before the first label, so 0 to 3 belongs to no speaker. The
    // second Scan must replace what the first one found.
    const QString titled = "Title\r\n" + text;
    turns.Scan(titled);
    EXPECT_EQ(turns.SpeakersIn(0, 3), QStringList{});
}

TEST(Speakers, MergeRewritesOnlyTheLabels)
{
    const QString text = crlf("Toom: Toom said\nR 1: a\nTom: b\nToom: c");
    TSpeakerTurns turns;
    turns.Scan(text);
    // Three turns carry a chosen label, but the one already called Tom needs no edit. The "Toom"
    // spoken inside the first turn must stay.
    const std::vector<TLabelEdit> edits = MergeEdits(turns, {"Toom", "Tom"}, "Tom");
    EXPECT_EQ(edits.size(), 2u);
    EXPECT_EQ(ApplyLabelEdits(text, edits), crlf("Tom: Toom said\nR 1: a\nTom: b\nTom: c"));
}

TEST(Speakers, TextOfChosenSpeakers)
{
    const QString text = crlf("I: q\nR: a\nI: q2\nR: b");
    TSpeakerTurns turns;
    turns.Scan(text);
    const TRanges r = turns.TextOf({"R"});
    QStringList got;
    for (const auto &[from, to] : r)
        got << text.mid(from, to - from);
    EXPECT_EQ(got, (QStringList{"a\r\n", "b"}));
    EXPECT_TRUE(InsideRanges(r, r[0].first, r[0].second));
    // This stretch runs across the "I: q2" between the two ranges, so it is not inside them.
    EXPECT_FALSE(InsideRanges(r, r[0].first, r[1].first));
    EXPECT_EQ(IntersectRanges({{0, int(text.size())}}, r), r);
}

TEST(Speakers, TheRuleCanBeChanged)
{
    // Labels in capitals followed by a full stop: "MARIA. yes".
    const QString text = crlf("MARIA. yes\nnot. this\nTOM. no");
    // Group 1 is the label, and the turn's text starts after the whole match. With (?m) the ^
    // matches at every line; "not." is not in capitals, so that line continues MARIA's turn.
    EXPECT_EQ(describe(text, FindTurns(text, "(?m)^([A-Z]+)\\. ")), (QStringList{"MARIA|yes/not. this/", "TOM|no"}));
    // A malformed pattern reaches the caller as an exception and does not pass for a text without
    // turns.
    EXPECT_THROW(FindTurns(text, "(unclosed"), ERegExpr);
}

} // namespace
