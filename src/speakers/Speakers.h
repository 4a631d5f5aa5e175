#pragma once
// The turns of the speakers in a transcript, worked out from its text as it
// stands: a paragraph that starts with a speaker label ("Maria: ...", "主持人：...")
// begins a turn, and every paragraph after it without a label continues it. No
// markup is added to the document; editing a label changes the speaker.
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// The label rule, in the program's pattern dialect: at a paragraph's start, maybe
// indented, up to 40 characters without a line break or colon, then ":" and a
// blank, or the full-width "：". Group 1 is the label.
extern const QString DefaultSpeakerPattern;

// One speaker label where a turn begins, in CR LF indexes of the whole text.
struct TSpeakerLabel {
    int Start = 0;      // the paragraph's start: where the turn begins
    int NameStart = 0;  // the trimmed label
    int NameLength = 0;
    int TextStart = 0;  // after the label and its colon: the turn's own text
    QString Name;
    bool operator==(const TSpeakerLabel &) const = default;
};

// One turn: [Start, End) from its label's paragraph up to the next label's, its
// own text [TextStart, End).
struct TTurn {
    int Start = 0;
    int TextStart = 0;
    int End = 0;
    QString Speaker;
    bool operator==(const TTurn &) const = default;
};
using TTurnList = std::vector<TTurn>;
using TRanges = std::vector<std::pair<int, int>>; // [from, to), rising, not overlapping

// The turns of one text, kept current edit by edit: an edit is looked at again
// only over the paragraphs it touches.
class TSpeakerTurns {
public:
    // Throws ERegExpr (from Scan) when pattern is no valid pattern.
    explicit TSpeakerTurns(const QString &pattern = DefaultSpeakerPattern);
    ~TSpeakerTurns();
    TSpeakerTurns(const TSpeakerTurns &) = delete;
    TSpeakerTurns &operator=(const TSpeakerTurns &) = delete;

    const QString &Pattern() const { return pattern; }
    // All of text afresh: one pass of the pattern.
    void Scan(const QString &text);
    // text is the new whole text, in which the old [from, from + removed) became
    // [from, from + added).
    void Update(const QString &text, int from, int removed, int added);
    // Brings the turns to text, finding the changed stretch against the text of
    // the last Scan or Follow.
    void Follow(const QString &text);

    const std::vector<TSpeakerLabel> &Labels() const { return labels; }
    int TextLength() const { return length; }
    int TurnCount() const { return int(labels.size()); }
    TTurn Turn(int i) const;
    TTurnList Turns() const;
    // The turn that holds position, or -1 before the first label.
    int TurnAt(int position) const;
    // The speakers of the turns that [from, to) reaches into, each once, in order.
    QStringList SpeakersIn(int from, int to) const;
    // The own text of every turn of the speakers named (labels compared exactly).
    TRanges TextOf(const QStringList &speakers) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString pattern;
    std::vector<TSpeakerLabel> labels;
    int length = 0;
    QString last; // the text of the last Scan or Follow
    void scanRange(const QString &text, int from, int to, std::vector<TSpeakerLabel> &out);
};

// Some speakers chosen, with the rule that finds their labels.
struct TSpeakerChoice {
    QString Pattern = DefaultSpeakerPattern;
    QStringList Speakers;
};

// The turns of text, once.
TTurnList FindTurns(const QString &text, const QString &pattern = DefaultSpeakerPattern);

// One speaker of a transcript with what the speakers list shows of it.
struct TSpeakerInfo {
    QString Name;
    int Turns = 0;
    qint64 Characters = 0; // of the turns' own text, line breaks left out
    int Group = -1;        // near-duplicate labels share a group (from 0); -1: none alike
    bool Unlikely = false; // likely not a speaker
    QString Why;           // why it is flagged: "used once", "looks like \"example\""
    bool operator==(const TSpeakerInfo &) const = default;
};
// Every speaker in order of first appearance. Labels that differ only in case and
// blanks, or by one letter in names of four or more, are near-duplicates; a label
// used once, or one that reads like "example", "e.g.", "note" and the like, is
// likely not a speaker.
std::vector<TSpeakerInfo> SummarizeSpeakers(const TSpeakerTurns &turns, const QString &text);

// One label rewritten: [Start, Start + Length) of the text becomes Name.
struct TLabelEdit {
    int Start = 0;
    int Length = 0;
    QString Name;
    bool operator==(const TLabelEdit &) const = default;
};
// The rewrites that make every label named in from read to, in text order.
std::vector<TLabelEdit> MergeEdits(const TSpeakerTurns &turns, const QStringList &from, const QString &to);
// text with the edits made (edits in text order).
QString ApplyLabelEdits(const QString &text, const std::vector<TLabelEdit> &edits);

// The parts of ranges inside within (both rising, not overlapping).
TRanges IntersectRanges(const TRanges &ranges, const TRanges &within);
// Whether [from, to) lies wholly inside one of ranges.
bool InsideRanges(const TRanges &ranges, int from, int to);
