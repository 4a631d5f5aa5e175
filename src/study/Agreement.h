#pragma once
// Agreement between coders who coded the same transcript, character by character
// of the text without tags, and segment by segment.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "codelist/TagInfo.h"
#include "speakers/Speakers.h"

// A coded text taken apart: the text without tags and, per code, the ranges of it
// that the code's segments cover. A tag is the begin or end mark of a segment that
// the code's pattern finds (as Statistics finds them); every other character,
// a tag that opens no segment included, is text. A segment covers the text
// between its tags, less any other code's tags and less the characters at or
// below U+0020 at either end.
struct TUncodedText {
    QString Text;
    QList<QList<std::pair<int, int>>> Coded; // [code]: [begin, end) indexes into Text
    QList<int> Source; // [i]: index in the coded text of Text[i]; one more for the end
    // Taken apart without Source: per stretch of tags, the index in Text after it
    // and the tag characters up to there; a few entries instead of one per character.
    std::vector<std::pair<int, int>> Cuts;
    // Source[i], from Cuts where Source was not made.
    int SourceOf(int i) const;
};
// codes: the counted codes (CountedCodes). Throws ERegExpr for faulty tags.
TUncodedText UncodeText(const QString &coded, const TTagArray &codes);

class TRegExpr;
// UncodeText for many texts with the same codes: the patterns are made once.
// One per thread: its patterns hold the state of their searches.
class TUncoder {
public:
    // Throws ERegExpr for faulty tags.
    explicit TUncoder(const TTagArray &codes);
    ~TUncoder();
    TUncoder(TUncoder &&) noexcept;
    TUncoder &operator=(TUncoder &&) noexcept;
    TUncodedText operator()(const QString &coded);
    // The same without Source, for a caller that needs the places of a few indexes
    // only (SourceOf): it spares a table of every character.
    TUncodedText WithoutSource(const QString &coded);
    // Without Text too, for a caller that needs where the segments lie only: Text
    // is empty, Coded and SourceOf are as WithoutSource gives them.
    TUncodedText PlacesOnly(const QString &coded);
    // Only where the tags are: [i] is 1 where coded[i] belongs to a tag.
    std::vector<char> Tags(const QString &coded);
    // A text taken apart that is no longer needed: the next one reuses its memory.
    void Recycle(TUncodedText &&done);

    struct Scratch;

private:
    std::vector<std::unique_ptr<TRegExpr>> patterns;
    std::unique_ptr<Scratch> scratch;
    TUncodedText spare;
};

// Units: the characters of the text without tags; a line break (CR LF) and a
// character outside the BMP count as one each.
// Whether text[i] starts a unit (the LF of CR LF and a low surrogate after its
// high one do not).
bool IsUnitStart(const QString &text, qsizetype i);
struct TAgreementCounts {
    qint64 Both = 0;       // coded by both coders
    qint64 FirstOnly = 0;  // coded by the first coder only
    qint64 SecondOnly = 0; // coded by the second coder only
    qint64 Neither = 0;
    qint64 Units() const { return Both + FirstOnly + SecondOnly + Neither; }
    TAgreementCounts &operator+=(const TAgreementCounts &o);
};
// (Both + Neither) / Units, as a percentage; none when there are no units.
std::optional<double> PercentAgreement(const TAgreementCounts &c);
// Cohen's kappa, (po - pe) / (1 - pe); none when pe is 1 (both coders code every
// unit, or none) or there are no units.
std::optional<double> Kappa(const TAgreementCounts &c);
// The same counts over coded text only: the units that at least one coder codes.
TAgreementCounts CodedOnly(const TAgreementCounts &c);

// Krippendorff's alpha for nominal values: units[u] holds the values the coders
// gave unit u (a coder who gave none is left out). Units with fewer than two
// values are not pairable and count for nothing. None when fewer than two values
// are pairable or they are all the same (no disagreement is expected).
std::optional<double> KrippendorffAlpha(const QList<QList<int>> &units);
// The same for values 0 and 1 that every coder gives every unit: coders[k] is the
// number of units that exactly k coders code (value 1), k from 0 to the coders.
std::optional<double> KrippendorffAlpha(const QList<qint64> &coders);
// coders without its units that no coder codes.
QList<qint64> CodedOnly(const QList<qint64> &coders);

// Segment agreement: a coder's segment is matched when another coder has a
// segment of the same code that overlaps it by at least the threshold, in percent
// of the longer of the two (in units).
constexpr int DefaultSegmentThreshold = 90;
struct TSegmentCounts {
    qint64 Segments = 0;
    qint64 Matched = 0;
    TSegmentCounts &operator+=(const TSegmentCounts &o);
};
// Matched / Segments as a percentage; none without segments.
std::optional<double> MatchedPercent(const TSegmentCounts &c);

struct TAgreementCode {
    QByteArray Name;
    QByteArray TagText;
    QByteArray ColorHex;
    TAgreementCounts Counts;        // two versions only
    QList<qint64> Coders;           // [k]: units that exactly k versions code with the code
    QList<TSegmentCounts> Segments; // [version]: its segments, matched by another version's
    bool Used() const;              // some version codes some unit with it
    TSegmentCounts AllSegments() const;
};

// A stretch of text that some versions code with a code and others do not.
struct TDifference {
    int Code = 0;   // index into TAgreement::Codes
    int Coder = 1;  // the one version that codes it (from 1), 0 when several do
    int Line = 1;   // where it starts in the text without tags, both from 1
    int Column = 1; // in units
    qint64 Length = 0; // units
    QString Text;
    QList<int> Coders; // the versions that code it, from 1
    int Begin = 0;     // [Begin, End): indexes into the text without tags
    int End = 0;
    QString CodersText() const; // "1 3"
};

// The agreement of two or more versions. Counts, Overall, the percentage and
// kappa are for two versions; the rest for any number.
struct TAgreement {
    QString First;  // the first two versions' names
    QString Second;
    QStringList Versions;
    int Threshold = DefaultSegmentThreshold;
    qint64 Units = 0;
    QList<TAgreementCode> Codes; // counted codes, in code-list order
    // The codes that any version used, pooled: every unit once per such code.
    TAgreementCounts Overall;
    QList<qint64> OverallCoders;
    QList<TSegmentCounts> OverallSegments; // [version], over every code
    int CodesUsed = 0;
    QList<TDifference> Differences; // in text order, then code order
    TSegmentCounts AllSegments() const;
};

// Throws EPlatformError when the two texts without tags differ, naming the line
// and column of the first difference; ERegExpr for faulty tags.
TAgreement CompareCoders(const TTagArray &tags, const QString &firstName, const QString &firstText,
                         const QString &secondName, const QString &secondText,
                         int threshold = DefaultSegmentThreshold);

// Two or more versions of one transcript: the agreement of all and of every pair,
// and what adjudication needs of each version.
struct TCoderAgreement {
    TAgreement All;
    QList<TAgreement> Pairs;             // (1, 2), (1, 3), ..., (2, 3), ...
    QList<std::pair<int, int>> PairOf;   // the versions of each pair, from 0
    TTagArray Codes;                     // the counted codes
    QStringList Texts;                   // each version as read, tags and all
    QList<TUncodedText> Uncoded;         // each version taken apart
};
// The most versions compared at once. Every pair is measured, kept with its
// differences and reported with a table of its own, so work, memory and report
// grow as the square of the versions: 100 make 4950 pairs, two and a half times a
// class of 40 and still a report one can open.
constexpr int MaxVersions = 100;
// Throws EPlatformError when a version's text without tags differs from the
// first's, or for fewer than two or more than MaxVersions versions; ERegExpr for
// faulty tags. threads: how many at most, 0 for one per core; the result is the
// same on any number.
// speakers, when given: only the chosen speakers' turns count, each turn's own
// text after its label (the turns found in the text without tags). Every other
// character is no unit, and segments count by their parts inside those turns.
TCoderAgreement CompareVersions(const TTagArray &tags, const QStringList &names, const QStringList &texts,
                                int threshold = DefaultSegmentThreshold, int threads = 0,
                                const TSpeakerChoice *speakers = nullptr);
