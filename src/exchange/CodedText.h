#pragma once
// Between a coded document (segments wrapped in their codes' tags) and plain text
// with the segments as positions in it.
#include <QList>
#include <QString>

// A code's begin and end tags as they stand in the document. A code with an empty
// tag takes no part.
struct TTagPair {
    QString Begin;
    QString End;
};

// A coded segment: [Start, End) in the plain text, in UTF-16 units, of code Code
// (an index into the tag pairs).
struct TSpan {
    int Code = 0;
    qsizetype Start = 0;
    qsizetype End = 0;
};

struct TPlainText {
    QString Text;
    QList<TSpan> Spans; // in the order of their begin tags
    int Unpaired = 0;   // tags left in the text for want of their partner
};

// Removes every begin tag that has its end tag, and that end tag; each pair is one
// segment. Tags are found literally, the longest at a place first; an end tag closes
// the latest open segment of its code, so a code nests in itself. A code whose
// begin and end tags are the same text opens and closes in turn. Tags without their
// partner stay in the text as it stands.
TPlainText StripTags(const QString &coded, const QList<TTagPair> &tags);

// Where a tag stands in a coded text: [Start, Start + Length) in UTF-16 units.
struct TTagPlace {
    qsizetype Start = 0;
    qsizetype Length = 0;
};
// Every tag StripTags sees in coded, those without their partner too, in the order
// they stand; they never overlap.
QList<TTagPlace> FindTags(const QString &coded, const QList<TTagPair> &tags);

// The other way: puts each span's tags into text (spans in UTF-16 units). At one
// place, segments that end come first (the latest begun first), then those that
// begin (the longest first, so nested ones nest); an empty segment stays at its
// place among the beginnings by its order in spans. A place between CR and LF
// moves after the LF. Spans that cross give crossing tags.
QString InsertTags(const QString &text, const QList<TSpan> &spans, const QList<TTagPair> &tags);

// Positions in code points (what exchange files count) and in UTF-16 units.
class TCodePoints {
public:
    explicit TCodePoints(const QString &text);
    qsizetype Count() const { return size - qsizetype(lows.size()); }
    // The code point index of a UTF-16 position.
    qsizetype FromUnits(qsizetype unit) const;
    // The UTF-16 position of a code point index (0 .. Count()).
    qsizetype ToUnits(qsizetype codePoint) const;

private:
    qsizetype size;
    QList<qsizetype> lows; // UTF-16 positions of the second halves of surrogate pairs
};
