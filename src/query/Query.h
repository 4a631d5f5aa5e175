#pragma once
// Code queries: a small language over codes ("Anger AND (Work OR Home)") and its
// evaluation on the segments of one document, as Statistics extracts them and
// placed in the document's text without tags (as Coder Agreement takes it apart).
// Operands are code names; operators, case ignored:
//   A AND B                 the maximal stretches coded by both
//   A OR B                  the segments of either
//   A NOT B                 A's segments that share no character with B
//   A MINUS B               the parts of A's segments that B does not code
//   A WITHIN B              A's segments that lie wholly inside one of B's
//   A ENCLOSES B            A's segments that wholly hold one of B's
//   A OVERLAPS B            A's segments that share a character with one of B's
//   A NEAR n UNIT B         A's segments at most n units from one of B's
//   A FOLLOWED BY [n UNIT] B  A's segments after whose end one of B's starts
//                           (within n units, when given)
// UNIT is CHARACTERS, WORDS or PARAGRAPHS. OR binds loosest; the others bind
// alike, left to right; brackets nest.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "codelist/TagInfo.h"
#include "platform/Errors.h"
#include "study/Agreement.h"

// A query that cannot be read: Position is the index in its text.
class EQueryError : public EPlatformError {
public:
    EQueryError(const QString &message, int position) : EPlatformError(message), Position(position) {}
    int Position;
};

// A stretch of the text without tags, [Begin, End), and the code of the segment
// it comes from (an index into the counted codes).
struct TQueryRange {
    int Begin = 0;
    int End = 0;
    int Code = 0;
    bool operator==(const TQueryRange &) const = default;
};
using TQueryRanges = std::vector<TQueryRange>;

enum class TDistanceUnit { Characters, Words, Paragraphs };

// One document ready for queries: its text without tags, each code's segments,
// and (made when first asked) its units, words and paragraphs.
class TQueryText {
public:
    // codes: the counted codes. Throws ERegExpr for faulty tags.
    TQueryText(const QString &coded, const TTagArray &codes);
    explicit TQueryText(TUncodedText uncoded);
    ~TQueryText();

    const TUncodedText &Uncoded() const { return text; }
    // The text taken apart, taken out of a document no longer needed.
    TUncodedText TakeUncoded() && { return std::move(text); }
    const QString &Text() const { return text.Text; }
    // A code's segments, by place.
    const TQueryRanges &Segments(int code) const;
    // From the end of one stretch (x) to the start of a later one (y): the units
    // between them, the words that lie wholly between them, or how many
    // paragraphs on y's paragraph is.
    qint64 Distance(int x, int y, TDistanceUnit unit) const;

private:
    TUncodedText text;
    // Made when first asked: a query names a few of the codes.
    mutable std::vector<TQueryRanges> segments;
    mutable std::vector<char> segmentsMade;
    mutable std::vector<qint64> units;        // units before each index
    mutable std::vector<int> wordStarts, wordEnds;
    mutable std::vector<int> paragraphs;
};

class TQuery {
public:
    // codes: the counted codes, whose names the operands are (case ignored where
    // no name matches exactly). Throws EQueryError.
    static TQuery Parse(const QString &text, const TTagArray &codes);
    TQuery();
    ~TQuery();
    TQuery(TQuery &&) noexcept;
    TQuery &operator=(TQuery &&) noexcept;

    // The query as it reads best: operators in capitals, names quoted where they
    // must be, brackets only where they change the meaning. Parses to the same.
    QString Text() const;
    // The results in one document, by place; the same stretch of the same code once.
    TQueryRanges Evaluate(const TQueryText &document) const;
    // Codes the query names (indexes into the counted codes).
    QList<int> Codes() const;
    // Whether Evaluate reads the text without tags (MINUS trims what it leaves,
    // a distance counts units); without it, the places of the segments will do
    // (TUncoder::PlacesOnly).
    bool NeedsText() const;

    struct Node;

private:
    std::unique_ptr<Node> root;
};

// The operators' results on ranges by place: exposed for their tests.
TQueryRanges Coverage(const TQueryRanges &ranges); // merged, touching ones too
