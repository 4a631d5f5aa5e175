#include "study/Study.h"

#include <QHash>

#include <vector>

#include "coding/RegExpr.h"
#include "platform/DocumentText.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"

TTagArray CountedCodes(const TTagArray &tags)
{
    TTagArray out;
    for (const TTagInfo &t : tags)
        if (!IsSeparator(t) && !t.Name.isEmpty())
            out.append(t);
    return out;
}

QList<TSegmentMatch> FindSegments(const QString &text, const TTagInfo &tag)
{
    QList<TSegmentMatch> found;
    TRegExpr re(SegmentPattern(tag));
    if (!re.Exec(text))
        return found;
    do {
        const int inner = re.MatchPos(1);
        found.append({re.MatchPos(0), re.MatchPos(0) + re.MatchLen(0), inner, inner + re.MatchLen(1)});
    } while (re.ExecNext());
    return found;
}

namespace {

// A segment's extent in the document: its trimmed text between the tags.
struct Extent {
    int begin;
    int end;
};

struct Seen {
    int lastDocument = -1;
    int documents = 0;
};

} // namespace

struct TStudyCounter::Impl {
    TTagArray codes;
    QStringList documents;
    QList<QList<int>> perDocument;     // [code][document]
    QList<QStringList> segments;       // [code]: every segment of every document
    QList<QHash<QString, Seen>> seen;  // [code]: segment key -> documents
    QList<QList<int>> coOccurrence;
};

TStudyCounter::TStudyCounter(const TTagArray &tags) : d(std::make_unique<Impl>())
{
    d->codes = CountedCodes(tags);
    const qsizetype n = d->codes.size();
    d->perDocument.resize(n);
    d->segments.resize(n);
    d->seen.resize(n);
    d->coOccurrence = QList<QList<int>>(n, QList<int>(n, 0));
}

TStudyCounter::~TStudyCounter() = default;

void TStudyCounter::AddDocument(const QString &name, const QString &text)
{
    const int doc = int(d->documents.size());
    const qsizetype n = d->codes.size();
    std::vector<std::vector<Extent>> extents(n);
    for (qsizetype c = 0; c < n; ++c) {
        int count = 0;
        for (const TSegmentMatch &m : FindSegments(text, d->codes[c])) {
            int b = m.InnerBegin, e = m.InnerEnd;
            TrimRange(text, b, e);
            if (b == e)
                continue; // blank: no segment, as in Statistics
            const QString segment = text.mid(b, e - b);
            Seen &s = d->seen[c][SegmentKey(segment, true)];
            if (s.lastDocument != doc) {
                s.lastDocument = doc;
                ++s.documents;
            }
            d->segments[c].append(segment);
            extents[c].push_back({b, e});
            ++count;
        }
        d->perDocument[c].append(count);
    }
    // The extents of one code never overlap and come in text order, so one walk
    // over both lists finds, for every segment of a, whether a segment of b meets it.
    for (qsizetype a = 0; a < n; ++a) {
        for (qsizetype b = 0; b < n; ++b) {
            if (a == b || extents[a].empty() || extents[b].empty())
                continue;
            const std::vector<Extent> &other = extents[b];
            size_t j = 0;
            int hits = 0;
            for (const Extent &x : extents[a]) {
                while (j < other.size() && other[j].end <= x.begin)
                    ++j;
                if (j < other.size() && other[j].begin < x.end)
                    ++hits;
            }
            d->coOccurrence[a][b] += hits;
        }
    }
    d->documents.append(name);
}

TStudy TStudyCounter::Result() const
{
    TStudy study;
    study.Documents = d->documents;
    study.CoOccurrence = d->coOccurrence;
    for (qsizetype c = 0; c < d->codes.size(); ++c) {
        const TTagInfo &tag = d->codes[c];
        TStudyCode code;
        code.Name = tag.Name;
        code.TagText = tag.BeginTag + "..." + tag.EndTag;
        code.ColorHex = tag.ColorHex;
        code.PerDocument = d->perDocument[c];
        for (int count : code.PerDocument) {
            code.SegmentCount += count;
            if (count > 0)
                ++code.DocumentCount;
        }
        TEntryList entries;
        CountFrequencies(d->segments[c], entries, "ByFreq", true);
        code.Segments.reserve(entries.size());
        for (const TFreqEntry &e : entries)
            code.Segments.append({e.Text, e.Count, d->seen[c].value(SegmentKey(e.Text, true)).documents});
        study.Codes.append(std::move(code));
    }
    return study;
}

TStudy CountStudy(const TTagArray &tags, const QStringList &paths, const std::function<void(int, int)> &progress)
{
    TStudyCounter counter(tags);
    for (int i = 0; i < paths.size(); ++i) {
        counter.AddDocument(paths[i], ReadDocumentText(paths[i]));
        if (progress)
            progress(i + 1, int(paths.size()));
    }
    return counter.Result();
}
