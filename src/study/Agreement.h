#pragma once
// Agreement between two coders who coded the same transcript, character by
// character of the text without tags.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "codelist/TagInfo.h"

// A coded text taken apart: the text without tags and, per code, the ranges of it
// that the code's segments cover. A tag is the begin or end mark of a segment that
// the code's pattern finds (as Statistics finds them); every other character,
// a tag that opens no segment included, is text. A segment covers the text
// between its tags, less any other code's tags and less the characters at or
// below U+0020 at either end.
struct TUncodedText {
    QString Text;
    QList<QList<std::pair<int, int>>> Coded; // [code]: [begin, end) indexes into Text
};
// codes: the counted codes (CountedCodes). Throws ERegExpr for faulty tags.
TUncodedText UncodeText(const QString &coded, const TTagArray &codes);

// Units: the characters of the text without tags; a line break (CR LF) and a
// character outside the BMP count as one each.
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

struct TAgreementCode {
    QByteArray Name;
    QByteArray TagText;
    QByteArray ColorHex;
    TAgreementCounts Counts;
    bool Used() const { return Counts.Both + Counts.FirstOnly + Counts.SecondOnly > 0; }
};

// A stretch of text that one coder coded with a code and the other did not.
struct TDifference {
    int Code = 0;   // index into TAgreement::Codes
    int Coder = 1;  // 1: only the first coded it, 2: only the second
    int Line = 1;   // where it starts in the text without tags, both from 1
    int Column = 1; // in units
    qint64 Length = 0; // units
    QString Text;
};

struct TAgreement {
    QString First;  // the two versions' names
    QString Second;
    qint64 Units = 0;
    QList<TAgreementCode> Codes; // counted codes, in code-list order
    // The codes that either coder used, pooled: every unit once per such code.
    TAgreementCounts Overall;
    int CodesUsed = 0;
    QList<TDifference> Differences; // in text order, then code order
};

// Throws EPlatformError when the two texts without tags differ, naming the line
// and column of the first difference; ERegExpr for faulty tags.
TAgreement CompareCoders(const TTagArray &tags, const QString &firstName, const QString &firstText,
                         const QString &secondName, const QString &secondText);
