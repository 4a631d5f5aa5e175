#pragma once
// Every code's segments in the document, counted and ranked.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "codelist/TagInfo.h"

// One distinct segment text and how often it occurs. Text and count are kept
// apart, so a text with "=" keeps its count.
struct TFreqEntry {
    QString Text;
    int Count = 0;
    QStringList Memos = {}; // the memos on segments of this text, when the document has any
};
using TEntryList = QList<TFreqEntry>;

struct TStatInfo {
    QByteArray Name;     // the code's name
    QByteArray TagText;  // BeginTag + "..." + EndTag
    QByteArray ColorHex;
    int SegmentCount = 0;
    int DistinctCount = 0;
    QString FreqList;    // HTML fragment
    TEntryList Entries;  // the distinct segments in FreqList's order
    // In the code tree: the code's depth, and the distinct segments of the code and
    // every code below it, a stretch coded by several of them counting once.
    int Depth = 0;
    int TotalCount = 0;
};
using TStatArray = QList<TStatInfo>;
extern TStatArray Stats;

// The pattern of a code's segments: BeginTag (its parentheses literal), the text
// between as group 1, EndTag (pattern text).
QString SegmentPattern(const TTagInfo &tag);
// Appends the trimmed, non-empty text between every BeginTag and the next EndTag
// (the tags are pattern text). Throws ERegExpr when they form no valid pattern.
void ExtractSegments(const QString &text, const TTagInfo &tag, QStringList &segments);
// One entry per distinct segment (compared as the code page's text, A-Z folded when
// ignoreCase), appended to entries; each shows the text of its first occurrence.
// "ByFreq" ranks by count, equal counts in the user's collation; anything else sorts
// by text in the user's collation.
void CountFrequencies(const QStringList &segments, TEntryList &entries, const QByteArray &order, bool ignoreCase);
// Ranks distinct entries (texts as CountFrequencies makes them, with their counts)
// in the order CountFrequencies gives them.
void RankFrequencies(TEntryList &entries, const QByteArray &order, bool ignoreCase);
// What CountFrequencies tells segments apart by: equal keys make one entry.
QString SegmentKey(const QString &text, bool ignoreCase);
// Puts each memo (segment text, memo text) on the entry of its text, and makes the
// report's list again so that it shows them.
void AttachMemos(TStatInfo &info, const QList<std::pair<QString, QString>> &memos);
// Negative when entry a comes first: count of b minus count of a.
int CompareByFreq(const TEntryList &entries, int a, int b);
// "text (count) <br>" for every entry, the text escaped for HTML.
QString FormatFreqList(const TEntryList &entries);
// &, <, > and " as character references, so that document text stays text in HTML.
QString EscapeHtml(const QString &text);
// A code's statistics over the document text.
TStatInfo ComputeStatInfo(const TTagInfo &tag, const QString &text);

// The text between a code's tags, trimmed, as [Begin, End) in text order: the
// stretches ExtractSegments takes its segments from. Throws ERegExpr.
struct TSegmentRange {
    int Begin = 0;
    int End = 0;
    friend bool operator==(const TSegmentRange &, const TSegmentRange &) = default;
    friend auto operator<=>(const TSegmentRange &, const TSegmentRange &) = default;
};
std::vector<TSegmentRange> SegmentRanges(const QString &text, const TTagInfo &tag);
// Per entry, from every entry's ranges in text: how many distinct stretches the
// entry and its descendants in the code tree have together. Stretches are compared
// without blanks and without the list's tags at their ends, so a stretch coded by
// a parent and by a child inside it counts once.
QList<int> TreeTotals(const TTagArray &tags, const QString &text, const std::vector<std::vector<TSegmentRange>> &ranges);
// Every counted code's statistics over the text, in tree order (file order for a
// list without parents), with depths and totals.
TStatArray ComputeAllStats(const TTagArray &tags, const QString &text, QList<int> *statOf = nullptr);
struct TMemoPlace;
// Every counted code's statistics over the document text, in code-list order, each
// segment's memos (memos: all of the document's) with its text.
TStatArray ComputeStatistics(const TTagArray &tags, const QString &text, const QList<TMemoPlace> &memos = {});
