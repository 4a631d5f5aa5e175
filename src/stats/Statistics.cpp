#include "stats/Statistics.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

#include "codelist/CodeTree.h"
#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Collation.h"
#include "platform/Memos.h"
#include "stats/Segments.h"
#include "platform/Strings.h"

TStatArray Stats;

namespace {

// Segments are told apart by their code page text, byte for byte, with only A-Z
// folded when case is ignored: texts that the code page turns into the same bytes
// count as one. UTF-8 holds every character, so there the text itself serves (its
// bytes map one to one onto the key); otherwise the bytes ride in a Latin-1 string.
QString compareKey(const QString &text, bool utf8, bool ignoreCase)
{
    QString key = utf8 ? text : QString::fromLatin1(ToAnsi(text));
    if (ignoreCase) {
        const auto capital = [](QChar c) { return c >= u'A' && c <= u'Z'; };
        if (std::any_of(key.cbegin(), key.cend(), capital)) {
            for (QChar &c : key)
                if (capital(c))
                    c = QChar(c.unicode() + 32);
        }
    }
    return key;
}

// Appends found to entries in the order asked for.
void rankEntries(TEntryList &found, const QList<QString> &keys, const QByteArray &order, TEntryList &entries)
{
    // Made once: setting up the user locale's collator costs more than a small code's sort.
    static const TCollation collation(true);
    std::vector<QCollatorSortKey> sortKeys;
    sortKeys.reserve(found.size());
    for (const TFreqEntry &e : found)
        sortKeys.push_back(collation.SortKey(e.Text));
    std::vector<int> rank(found.size());
    std::iota(rank.begin(), rank.end(), 0);
    // Ties fall back on the collation and then on the key, which is unique, so the
    // order is the same on every run.
    const bool byFreq = order == "ByFreq";
    std::sort(rank.begin(), rank.end(), [&](int a, int b) {
        if (byFreq) {
            if (int d = CompareByFreq(found, a, b))
                return d < 0;
        }
        if (int c = sortKeys[a].compare(sortKeys[b]))
            return c < 0;
        return keys[a] < keys[b];
    });
    entries.reserve(entries.size() + found.size());
    for (int i : rank)
        entries.append(std::move(found[i]));
}

} // namespace

QString SegmentPattern(const TTagInfo &tag)
{
    // Parentheses in a begin tag are meant literally; everything else in the tags
    // is pattern text.
    QByteArray begin = tag.BeginTag;
    if (begin.contains('(')) {
        begin.replace("(", "\\(");
        begin.replace(")", "\\)");
    }
    return FromAnsi(begin + "(.*?)" + tag.EndTag);
}

std::vector<TSegmentRange> SegmentRanges(const QString &text, const TTagInfo &tag)
{
    std::vector<TSegmentRange> ranges;
    TRegExpr re(SegmentPattern(tag));
    if (!re.Exec(text))
        return ranges;
    do {
        int b = re.MatchPos(1), e = b + re.MatchLen(1);
        TrimRange(text, b, e);
        if (b < e)
            ranges.push_back({b, e});
    } while (re.ExecNext());
    return ranges;
}

void ExtractSegments(const QString &text, const TTagInfo &tag, QStringList &segments)
{
    for (const TSegmentRange &r : SegmentRanges(text, tag))
        segments.append(text.mid(r.Begin, r.End - r.Begin));
}

QList<int> TreeTotals(const TTagArray &tags, const QString &text, const std::vector<std::vector<TSegmentRange>> &ranges)
{
    // A stretch coded by a parent and a child is the parent's text with the child's
    // tags around it: at both ends, blanks and the list's tags are taken off before
    // stretches are compared.
    QStringList marks;
    for (const TTagInfo &t : tags)
        for (const QByteArray &tag : {t.BeginTag, t.EndTag})
            if (!tag.isEmpty() && !marks.contains(FromAnsi(tag)))
                marks << FromAnsi(tag);
    const auto bare = [&](TSegmentRange r) {
        for (bool cut = true; cut;) {
            cut = false;
            TrimRange(text, r.Begin, r.End);
            for (const QString &m : marks) {
                const QStringView in = QStringView(text).sliced(r.Begin, r.End - r.Begin);
                if (in.size() > m.size() && in.startsWith(m))
                    r.Begin += int(m.size()), cut = true;
                else if (in.size() > m.size() && in.endsWith(m))
                    r.End -= int(m.size()), cut = true;
            }
        }
        return r;
    };
    const TCodeTree tree = CodeTreeOf(tags);
    QList<int> totals(tags.size(), 0);
    for (int i = 0; i < int(tags.size()); ++i) {
        const QList<int> below = tree.Descendants(i);
        if (below.isEmpty()) {
            totals[i] = int(ranges[size_t(i)].size());
            continue;
        }
        std::vector<TSegmentRange> all;
        for (int c : QList<int>{i} + below)
            for (const TSegmentRange &r : ranges[size_t(c)])
                all.push_back(bare(r));
        std::sort(all.begin(), all.end());
        totals[i] = int(std::unique(all.begin(), all.end()) - all.begin());
    }
    return totals;
}

TStatArray ComputeAllStats(const TTagArray &tags, const QString &text, QList<int> *statOf)
{
    const TCodeTree tree = CodeTreeOf(tags);
    std::vector<std::vector<TSegmentRange>> ranges(size_t(tags.size()));
    QList<int> at(tags.size(), -1);
    TStatArray stats;
    for (int i : tree.Order()) {
        const TTagInfo &tag = tags[i];
        if (IsSeparator(tag) || tag.Name.isEmpty())
            continue;
        at[i] = int(stats.size());
        stats.append(ComputeStatInfo(tag, text));
        stats.last().Depth = tree.Depth[i];
        ranges[size_t(i)] = SegmentRanges(text, tag);
    }
    const QList<int> totals = TreeTotals(tags, text, ranges);
    for (int i = 0; i < int(tags.size()); ++i)
        if (at[i] >= 0)
            stats[at[i]].TotalCount = totals[i];
    if (statOf)
        *statOf = at;
    return stats;
}

void CountFrequencies(const QStringList &segments, TEntryList &entries, const QByteArray &order, bool ignoreCase)
{
    if (segments.isEmpty())
        return;
    const bool utf8 = AnsiIsUtf8();
    TEntryList found;
    QList<QString> keys;
    QHash<QString, int> slotOf; // key -> index in found, plus one
    slotOf.reserve(segments.size());
    for (const QString &segment : segments) {
        const QString text = TrimText(segment);
        QString key = compareKey(text, utf8, ignoreCase);
        int &slot = slotOf[key];
        if (slot == 0) {
            found.append({text, 1});
            keys.append(std::move(key));
            slot = int(found.size());
        } else {
            ++found[slot - 1].Count;
        }
    }

    rankEntries(found, keys, order, entries);
}

void RankFrequencies(TEntryList &entries, const QByteArray &order, bool ignoreCase)
{
    const bool utf8 = AnsiIsUtf8();
    QList<QString> keys;
    keys.reserve(entries.size());
    for (const TFreqEntry &e : entries)
        keys.append(compareKey(e.Text, utf8, ignoreCase));
    TEntryList ranked;
    rankEntries(entries, keys, order, ranked);
    entries = std::move(ranked);
}

QString SegmentKey(const QString &text, bool ignoreCase)
{
    return compareKey(TrimText(text), AnsiIsUtf8(), ignoreCase);
}

int CompareByFreq(const TEntryList &entries, int a, int b) { return entries[b].Count - entries[a].Count; }

QString EscapeHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString FormatFreqList(const TEntryList &entries)
{
    QString html;
    for (const TFreqEntry &e : entries) {
        if (IsBlank(e.Text))
            continue;
        html += EscapeHtml(e.Text);
        html += QLatin1String(" (");
        html += QString::number(e.Count);
        html += QLatin1String(")");
        if (!e.Memos.isEmpty())
            html += QLatin1String(" <i>Memo: ") + EscapeHtml(e.Memos.join(QLatin1String("; "))) + QLatin1String("</i>");
        html += QLatin1String(" <br>");
    }
    return html;
}

TStatInfo ComputeStatInfo(const TTagInfo &tag, const QString &text)
{
    TStatInfo info;
    info.Name = tag.Name;
    info.TagText = tag.BeginTag + "..." + tag.EndTag;
    info.ColorHex = tag.ColorHex;
    QStringList segments;
    ExtractSegments(text, tag, segments);
    info.SegmentCount = int(segments.size());
    TEntryList entries;
    CountFrequencies(segments, entries, "ByFreq", true);
    info.DistinctCount = int(entries.size());
    info.FreqList = FormatFreqList(entries);
    info.Entries = std::move(entries);
    return info;
}

void AttachMemos(TStatInfo &info, const QList<std::pair<QString, QString>> &memos)
{
    if (memos.isEmpty())
        return;
    QHash<QString, qsizetype> entryOf;
    for (qsizetype i = 0; i < info.Entries.size(); ++i)
        entryOf.insert(SegmentKey(info.Entries[i].Text, true), i);
    for (const auto &[segment, memo] : memos)
        if (const auto it = entryOf.constFind(SegmentKey(segment, true)); it != entryOf.cend())
            if (!info.Entries[*it].Memos.contains(memo))
                info.Entries[*it].Memos << memo;
    info.FreqList = FormatFreqList(info.Entries);
}

TStatArray ComputeStatistics(const TTagArray &tags, const QString &text, const QList<TMemoPlace> &memos)
{
    QList<int> statOf;
    TStatArray stats = ComputeAllStats(tags, text, &statOf);
    // Each segment's memos go with its text into the report and the table. The
    // memos are taken once (a document holds few), not looked up per segment.
    if (!memos.isEmpty()) {
        QList<QList<std::pair<QString, QString>>> onSegments(stats.size());
        for (const TSegment &s : ExtractAllSegments(text, tags)) {
            if (s.Code < 0 || s.Code >= statOf.size() || statOf[s.Code] < 0)
                continue;
            for (const TMemoPlace &m : memos)
                if (m.Index < s.TextStart + s.TextLength && s.TextStart < m.Index + m.Length)
                    onSegments[statOf[s.Code]].append({s.Text.toString(), m.Memo.Text});
        }
        for (qsizetype i = 0; i < stats.size(); ++i)
            AttachMemos(stats[i], onSegments[i]);
    }
    return stats;
}
