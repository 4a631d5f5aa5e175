/*
 * Splits a transcript into speaker turns by searching its text with a label pattern, and keeps
 * what it finds as a list of labels sorted by start. Scan fills that list afresh; Follow compares
 * the new text with the last one and hands the changed stretch to Update, which searches the
 * touched paragraphs again and shifts the labels behind them. Turns are not stored but worked out
 * from neighbouring labels and the text length, so these must stay in step. The free functions use
 * the turns to list speakers with near-duplicates and doubtful labels, and to rename labels; two
 * more compare ranges.
 */
#include "speakers/Speakers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "patterns/RegExpr.h"

// The name group is lazy, so blanks before the colon stay outside it: "Maria : hi" gives "Maria".
// A plain colon needs a blank or tab after it, which keeps "10:30" from becoming a label.
const QString DefaultSpeakerPattern =
    QStringLiteral("(?m)^[ \\t\\x{3000}]*([^\\r\\n:\\x{ff1a}\\x{2028}\\x{2029}]{1,40}?)[ \\t]*(:[ \\t]|\\x{ff1a})");

namespace {

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
}

bool isBlank(QChar c)
{
    return c.unicode() <= 32 || c == QChar(0x3000);
}

bool paragraphStart(const QString &text, int i)
{
    // A lone CR or a U+2028 is a break for isBreak but starts no paragraph here; after CR LF the
    // paragraph starts behind the LF.
    return i == 0 || text[i - 1] == u'\n' || text[i - 1] == QChar(0x2029);
}

// The first paragraph start after i (at most the text's end).
int nextParagraph(const QString &text, int i)
{
    for (int k = i; k < text.size(); ++k)
        if (text[k] == u'\n' || text[k] == QChar(0x2029))
            return k + 1;
    return int(text.size());
}

int paragraphBefore(const QString &text, int i)
{
    for (int k = std::min(i, int(text.size())) - 1; k >= 0; --k)
        if (text[k] == u'\n' || text[k] == QChar(0x2029))
            return k + 1;
    return 0;
}

} // namespace

struct TSpeakerTurns::Impl {
    TRegExpr re;
};

TSpeakerTurns::TSpeakerTurns(const QString &pattern) : d(std::make_unique<Impl>()), pattern(pattern)
{
    d->re.SetExpression(pattern);
}

TSpeakerTurns::~TSpeakerTurns() = default;

// The labels found in subject (whose index 0 is a paragraph start) from from up
// to to, at most one per paragraph, each at a paragraph's start and within it.
void TSpeakerTurns::scanRange(const QString &subject, int from, int to, std::vector<TSpeakerLabel> &out)
{
    TRegExpr &re = d->re;
    bool found = from == 0 ? re.Exec(subject) : re.ExecFrom(subject, from);
    while (found) {
        const int at = re.MatchPos(0);
        if (at >= to)
            break;
        const int end = at + re.MatchLen(0);
        // Counted from the match's start, not its end, so a match that runs over a break cannot
        // hide a label in the paragraph after it.
        int next = nextParagraph(subject, at);
        // Another pattern than the default may match in mid-paragraph, match nothing or span a
        // break; such a match is dropped.
        bool within = paragraphStart(subject, at) && re.MatchLen(0) > 0;
        for (int k = at; within && k < end; ++k)
            within = !isBreak(subject[k]);
        if (within) {
            int nameFrom = at, nameTo = end;
            // Without a group 1 that took part, the name is the whole match less the colons and
            // blanks at its end: "Q1: " gives "Q1".
            if (re.SubExprCount() >= 1 && re.MatchPos(1) >= 0) {
                nameFrom = re.MatchPos(1);
                nameTo = nameFrom + re.MatchLen(1);
            } else {
                while (nameTo > nameFrom && (isBlank(subject[nameTo - 1]) || subject[nameTo - 1] == u':' ||
                                             subject[nameTo - 1] == QChar(0xff1a)))
                    --nameTo;
            }
            while (nameFrom < nameTo && isBlank(subject[nameFrom]))
                ++nameFrom;
            while (nameTo > nameFrom && isBlank(subject[nameTo - 1]))
                --nameTo;
            if (nameTo > nameFrom)
                out.push_back({at, nameFrom, nameTo - nameFrom, end, subject.mid(nameFrom, nameTo - nameFrom)});
        }
        if (next >= to)
            break;
        found = re.ExecFrom(subject, next);
    }
    re.Forget();
}

void TSpeakerTurns::Scan(const QString &text)
{
    labels.clear();
    length = int(text.size());
    last = text;
    if (!text.isEmpty())
        scanRange(text, 0, length, labels);
}

void TSpeakerTurns::Update(const QString &text, int from, int removed, int added)
{
    // Text before from is unchanged, so first holds in old and new indexes alike, while stop needs
    // delta taken off. Deleting the break in "A: x\nB: y" (from 4, removed 1, added 0) gives first
    // 0, stop 8 and oldStop 9: both old labels go, and the new search finds A alone.
    const int delta = added - removed;
    const int first = paragraphBefore(text, from);
    const int stop = nextParagraph(text, from + added); // in the new text
    const int oldStop = stop - delta;
    auto lo = std::lower_bound(labels.begin(), labels.end(), first,
                               [](const TSpeakerLabel &l, int i) { return l.Start < i; });
    auto hi = std::lower_bound(lo, labels.end(), oldStop, [](const TSpeakerLabel &l, int i) { return l.Start < i; });
    // Labels from oldStop on lie in text that has merely moved, so they are shifted instead of
    // searched for again.
    for (auto it = hi; it != labels.end(); ++it) {
        it->Start += delta;
        it->NameStart += delta;
        it->TextStart += delta;
    }
    std::vector<TSpeakerLabel> found;
    if (stop > first) {
        // Only the paragraphs touched are searched, so a keystroke costs their
        // length, not the document's.
        const QString part = text.mid(first, stop - first);
        scanRange(part, 0, int(part.size()), found);
        for (TSpeakerLabel &l : found) {
            l.Start += first;
            l.NameStart += first;
            l.TextStart += first;
        }
    }
    // The found labels fill the gap left by the old ones, which keeps the list sorted by Start, as
    // the binary searches here and in TurnAt need.
    const auto at = labels.erase(lo, hi);
    labels.insert(at, found.begin(), found.end());
    length = int(text.size());
}

void TSpeakerTurns::Follow(const QString &text)
{
    const int oldSize = int(last.size()), newSize = int(text.size());
    int prefix = 0;
    const int most = std::min(oldSize, newSize);
    while (prefix < most && last[prefix] == text[prefix])
        ++prefix;
    if (prefix == oldSize && prefix == newSize)
        return;
    int suffix = 0;
    // The suffix may not reach into the prefix: "aa" to "aaa" gives prefix 2, suffix 0 and one
    // character added at 2. Without the bound the suffix would be 2 and removed would come out as
    // -2.
    while (suffix < most - prefix && last[oldSize - 1 - suffix] == text[newSize - 1 - suffix])
        ++suffix;
    Update(text, prefix, oldSize - prefix - suffix, newSize - prefix - suffix);
    // Update leaves last alone, so the next comparison depends on this line.
    last = text;
}

TTurn TSpeakerTurns::Turn(int i) const
{
    const TSpeakerLabel &l = labels[size_t(i)];
    const int end = size_t(i) + 1 < labels.size() ? labels[size_t(i) + 1].Start : length;
    return {l.Start, l.TextStart, end, l.Name};
}

TTurnList TSpeakerTurns::Turns() const
{
    TTurnList all;
    all.reserve(labels.size());
    for (int i = 0; i < TurnCount(); ++i)
        all.push_back(Turn(i));
    return all;
}

int TSpeakerTurns::TurnAt(int position) const
{
    // Finds the first label that starts after position; the one before it holds position. Ahead of
    // the first label this gives 0 - 1 = -1.
    const auto it = std::upper_bound(labels.begin(), labels.end(), position,
                                     [](int p, const TSpeakerLabel &l) { return p < l.Start; });
    return int(it - labels.begin()) - 1;
}

QStringList TSpeakerTurns::SpeakersIn(int from, int to) const
{
    QStringList names;
    const int first = TurnAt(from);
    // With from ahead of the first label, first is -1 and the walk starts at turn 0. The turn
    // holding from counts even when to equals from; later ones must start before to.
    for (int i = std::max(first, 0); i < TurnCount(); ++i) {
        const TSpeakerLabel &l = labels[size_t(i)];
        if (i != first && l.Start >= to)
            break;
        if (!names.contains(l.Name))
            names.append(l.Name);
    }
    return names;
}

TRanges TSpeakerTurns::TextOf(const QStringList &speakers) const
{
    const QSet<QString> chosen(speakers.begin(), speakers.end());
    TRanges ranges;
    for (int i = 0; i < TurnCount(); ++i) {
        if (!chosen.contains(labels[size_t(i)].Name))
            continue;
        // Turns rise without overlapping, so the ranges do too; a label with nothing after it
        // gives an empty range.
        const TTurn t = Turn(i);
        ranges.emplace_back(t.TextStart, t.End);
    }
    return ranges;
}

TTurnList FindTurns(const QString &text, const QString &pattern)
{
    TSpeakerTurns turns(pattern);
    turns.Scan(text);
    return turns.Turns();
}

namespace {

// What near-duplicates share: case folded, blanks left out.
QString looseKey(const QString &name)
{
    QString key;
    for (QChar c : name)
        if (!isBlank(c))
            key += c.toCaseFolded();
    return key;
}

// One letter more, less or other, where that letter is no digit ("R1" and "R2"
// are two people).
bool oneLetterApart(const QString &a, const QString &b)
{
    const QString &s = a.size() <= b.size() ? a : b;
    const QString &l = a.size() <= b.size() ? b : a;
    // It is the longer name that must have four characters: "Ann" and "Anna" can be a pair, "Al"
    // and "Ali" cannot.
    if (l.size() < 4 || l.size() - s.size() > 1)
        return false;
    int i = 0;
    while (i < s.size() && s[i] == l[i])
        ++i;
    if (i == s.size() && s.size() == l.size())
        return false;
    if (s.size() == l.size()) {
        if (s[i].isDigit() || l[i].isDigit())
            return false;
        return s.mid(i + 1) == l.mid(i + 1);
    }
    // Skips the extra letter of l: "mara" and "maria" part at index 3, and the "a" left in s
    // equals the "a" after the "i".
    return !l[i].isDigit() && s.mid(i) == l.mid(i + 1);
}

// Why a label reads like something other than a speaker, or empty.
QString notASpeaker(const QString &name)
{
    static const QStringList within = {QStringLiteral("example"), QStringLiteral("e.g"),
                                       QStringLiteral("i.e"), QStringLiteral("for instance"),
                                       QStringLiteral("such as"), QStringLiteral("namely"),
                                       QStringLiteral("例如"), QStringLiteral("比如"),
                                       QStringLiteral("譬如")};
    static const QStringList whole = {QStringLiteral("eg"), QStringLiteral("ie"), QStringLiteral("note"),
                                      QStringLiteral("nb"), QStringLiteral("ps"), QStringLiteral("see"),
                                      QStringLiteral("注"), QStringLiteral("注意"), QStringLiteral("即")};
    const QString lower = name.toCaseFolded();
    for (const QString &w : within)
        if (lower.contains(w))
            return QStringLiteral("looks like \"%1\"").arg(w);
    // Dots and blanks go, so "N.B." is compared as "nb". The whole label must match here, so
    // "Seeley" is not caught by "see".
    QString bare = lower;
    bare.remove(u'.');
    bare.remove(u' ');
    for (const QString &w : whole)
        if (bare == w)
            return QStringLiteral("looks like \"%1\"").arg(w);
    return {};
}

} // namespace

std::vector<TSpeakerInfo> SummarizeSpeakers(const TSpeakerTurns &turns, const QString &text)
{
    std::vector<TSpeakerInfo> all;
    QHash<QString, int> index;
    for (int i = 0; i < turns.TurnCount(); ++i) {
        const TTurn t = turns.Turn(i);
        auto it = index.find(t.Speaker);
        if (it == index.end()) {
            it = index.insert(t.Speaker, int(all.size()));
            all.push_back({t.Speaker, 0, 0, -1, false, {}});
        }
        TSpeakerInfo &s = all[size_t(*it)];
        ++s.Turns;
        // Counts UTF-16 units, so a character stored as a surrogate pair counts twice. The test
        // against text.size() keeps k in range if text is shorter than the one scanned.
        for (int k = t.TextStart; k < t.End && k < text.size(); ++k)
            if (text[k] != u'\r' && text[k] != u'\n')
                ++s.Characters;
    }
    // Near-duplicates: joined pair by pair, each group numbered by its first member.
    std::vector<int> parent(all.size());
    for (size_t i = 0; i < all.size(); ++i)
        parent[i] = int(i);
    const auto root = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)];
        return i;
    };
    std::vector<QString> keys;
    for (const TSpeakerInfo &s : all)
        keys.push_back(looseKey(s.Name));
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (keys[i] == keys[j] || oneLetterApart(keys[i], keys[j])) {
                // The smaller root becomes the parent, so a group's root is its earliest speaker.
                // Groups chain: "Maria", "Marja" and "Marjo" end up together although the first
                // and last differ by two letters.
                const int a = root(int(i)), b = root(int(j));
                parent[size_t(std::max(a, b))] = std::min(a, b);
            }
    std::vector<int> size(all.size(), 0);
    for (size_t i = 0; i < all.size(); ++i)
        ++size[size_t(root(int(i)))];
    QHash<int, int> groupOf;
    for (size_t i = 0; i < all.size(); ++i) {
        const int r = root(int(i));
        if (size[size_t(r)] > 1) {
            if (!groupOf.contains(r))
                groupOf.insert(r, int(groupOf.size()));
            all[i].Group = groupOf.value(r);
        }
        QString why = notASpeaker(all[i].Name);
        // A label that belongs to a group is not flagged for being used once.
        if (why.isEmpty() && all[i].Turns == 1 && all[i].Group < 0)
            why = QStringLiteral("used once");
        all[i].Unlikely = !why.isEmpty();
        all[i].Why = why;
    }
    return all;
}

std::vector<TLabelEdit> MergeEdits(const TSpeakerTurns &turns, const QStringList &from, const QString &to)
{
    std::vector<TLabelEdit> edits;
    for (const TSpeakerLabel &l : turns.Labels())
        if (l.Name != to && from.contains(l.Name))
            edits.push_back({l.NameStart, l.NameLength, to});
    return edits;
}

QString ApplyLabelEdits(const QString &text, const std::vector<TLabelEdit> &edits)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    // Offsets refer to the old text, so the edits must rise and not overlap; at marks how far the
    // old text is copied. The edit {0, 4, "Maria"} turns "Mria: a" into "Maria: a".
    for (const TLabelEdit &e : edits) {
        out += QStringView(text).mid(at, e.Start - at);
        out += e.Name;
        at = e.Start + e.Length;
    }
    out += QStringView(text).mid(at);
    return out;
}

TRanges IntersectRanges(const TRanges &ranges, const TRanges &within)
{
    TRanges out;
    size_t j = 0;
    for (const auto &[from, to] : ranges) {
        // Parts that end before this range are of no use to later ones either, so j never goes
        // back. k leaves j alone because one part can reach into several ranges: {0, 5} and {8,
        // 12} within {3, 10} give {3, 5} and {8, 10}.
        while (j < within.size() && within[j].second <= from)
            ++j;
        for (size_t k = j; k < within.size() && within[k].first < to; ++k) {
            const int a = std::max(from, within[k].first), b = std::min(to, within[k].second);
            if (a < b)
                out.emplace_back(a, b);
        }
    }
    return out;
}

bool InsideRanges(const TRanges &ranges, int from, int to)
{
    // The first range that ends after from is the one candidate. Touching ranges are not joined:
    // [3, 7) is not inside {0, 5}, {5, 9}.
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), from,
                                     [](int p, const std::pair<int, int> &r) { return p < r.second; });
    return it != ranges.end() && it->first <= from && to <= it->second;
}
