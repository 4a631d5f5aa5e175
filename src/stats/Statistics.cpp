#include "stats/Statistics.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <vector>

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

void ExtractSegments(const QString &text, const TTagInfo &tag, QStringList &segments)
{
    TRegExpr re(SegmentPattern(tag));
    if (!re.Exec(text))
        return;
    do {
        const QString segment = TrimText(re.Match(1));
        if (!segment.isEmpty())
            segments.append(segment);
    } while (re.ExecNext());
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
    TStatArray stats;
    QList<int> statOf(tags.size(), -1);
    for (int i = 0; i < tags.size(); ++i) {
        if (!IsCountedCode(tags[i]))
            continue;
        statOf[i] = int(stats.size());
        stats.append(ComputeStatInfo(tags[i], text));
    }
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
