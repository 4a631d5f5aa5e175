#include "study/Study.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <mutex>
#include <exception>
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

QList<TSegmentMatch> FindSegments(const QString &text, TRegExpr &re)
{
    QList<TSegmentMatch> found;
    if (!re.Exec(text))
        return found;
    do {
        const int inner = re.MatchPos(1);
        found.append({re.MatchPos(0), re.MatchPos(0) + re.MatchLen(0), inner, inner + re.MatchLen(1)});
    } while (re.ExecNext());
    return found;
}

QList<TSegmentMatch> FindSegments(const QString &text, const TTagInfo &tag)
{
    TRegExpr re(SegmentPattern(tag));
    return FindSegments(text, re);
}

namespace {

// A segment's extent in the document: its trimmed text between the tags.
struct Extent {
    int begin;
    int end;
};

// What some documents add up to, kept by one thread: per code every distinct
// segment text, so that what is kept does not grow with the documents.
struct Tally {
    struct Distinct {
        QString text;      // as it first occurs, in the first of the documents
        int firstDocument; // that document
        int lastDocument;  // the last document counted with it
        int count;
        int documents;
    };
    QList<QHash<QString, Distinct>> codes; // [code]: segment key -> distinct
    std::vector<int> coOccurrence;         // [a * n + b]
    explicit Tally(qsizetype n) : codes(n), coOccurrence(size_t(n * n), 0) {}
};

// The codes' patterns, made once for many documents; one set per thread, since a
// pattern holds its last match.
class Patterns {
public:
    explicit Patterns(const TTagArray &codes)
    {
        for (const TTagInfo &tag : codes)
            list.push_back(std::make_unique<TRegExpr>(SegmentPattern(tag)));
    }
    TRegExpr &operator[](qsizetype c) { return *list[size_t(c)]; }

private:
    std::vector<std::unique_ptr<TRegExpr>> list;
};

// Counts one document into tally; the result: its segments per code.
QList<int> countDocument(Patterns &patterns, const QString &text, int doc, Tally &tally)
{
    const qsizetype n = tally.codes.size();
    QList<int> perCode(n, 0);
    std::vector<std::vector<Extent>> extents(n);
    for (qsizetype c = 0; c < n; ++c) {
        QHash<QString, Tally::Distinct> &distinct = tally.codes[c];
        for (const TSegmentMatch &m : FindSegments(text, patterns[c])) {
            int b = m.InnerBegin, e = m.InnerEnd;
            TrimRange(text, b, e);
            if (b == e)
                continue; // blank: no segment, as in Statistics
            QString segment = text.mid(b, e - b);
            QString key = SegmentKey(segment, true);
            const auto it = distinct.find(key);
            if (it == distinct.end()) {
                distinct.insert(std::move(key), {std::move(segment), doc, doc, 1, 1});
            } else {
                Tally::Distinct &d = *it;
                ++d.count;
                if (d.lastDocument != doc) {
                    d.lastDocument = doc;
                    ++d.documents;
                }
                // A thread's documents may come in any order: the text shown is the
                // first document's.
                if (doc < d.firstDocument) {
                    d.firstDocument = doc;
                    d.text = std::move(segment);
                }
            }
            ++perCode[c];
            extents[c].push_back({b, e});
        }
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
            tally.coOccurrence[size_t(a * n + b)] += hits;
        }
    }
    return perCode;
}

int threadsFor(int count, int threads)
{
    return std::max(1, std::min(count, threads > 0 ? threads : QThread::idealThreadCount()));
}

} // namespace

struct TStudyCounter::Impl {
    TTagArray codes;
    QStringList documents;
    QList<QList<int>> perDocument;               // [document][code]
    std::vector<std::unique_ptr<Tally>> tallies; // one per thread that counted
    std::unique_ptr<Patterns> patterns;          // for AddDocument
    int threads = 0;                             // for Result, as in CountStudy
};

TStudyCounter::TStudyCounter(const TTagArray &tags) : d(std::make_unique<Impl>())
{
    d->codes = CountedCodes(tags);
}

TStudyCounter::~TStudyCounter() = default;

void TStudyCounter::AddDocument(const QString &name, const QString &text)
{
    if (!d->patterns) {
        d->patterns = std::make_unique<Patterns>(d->codes);
        d->tallies.push_back(std::make_unique<Tally>(d->codes.size()));
    }
    d->perDocument.append(countDocument(*d->patterns, text, int(d->documents.size()), *d->tallies[0]));
    d->documents.append(name);
}

TStudy TStudyCounter::Result() const
{
    const qsizetype n = d->codes.size();
    TStudy study;
    study.Documents = d->documents;
    study.CoOccurrence = QList<QList<int>>(n, QList<int>(n, 0));
    for (const auto &tally : d->tallies)
        for (qsizetype a = 0; a < n; ++a)
            for (qsizetype b = 0; b < n; ++b)
                study.CoOccurrence[a][b] += tally->coOccurrence[size_t(a * n + b)];
    study.Codes.resize(n);
    OnThreads(int(n), d->threads, [&](int c) {
        const TTagInfo &tag = d->codes[c];
        TStudyCode &code = study.Codes[c];
        code.Name = tag.Name;
        code.TagText = tag.BeginTag + "..." + tag.EndTag;
        code.ColorHex = tag.ColorHex;
        for (const QList<int> &doc : d->perDocument) {
            code.PerDocument.append(doc[c]);
            code.SegmentCount += doc[c];
            if (doc[c] > 0)
                ++code.DocumentCount;
        }
        // Every distinct text over all documents, shown as it first occurs, as
        // CountFrequencies counts them; the ranking does not depend on their order.
        QHash<QString, Tally::Distinct> all;
        for (const auto &tally : d->tallies)
            for (auto it = tally->codes[c].cbegin(); it != tally->codes[c].cend(); ++it) {
                const auto found = all.find(it.key());
                if (found == all.end()) {
                    all.insert(it.key(), it.value());
                    continue;
                }
                found->count += it->count;
                found->documents += it->documents;
                if (it->firstDocument < found->firstDocument) {
                    found->firstDocument = it->firstDocument;
                    found->text = it->text;
                }
            }
        TEntryList entries;
        entries.reserve(all.size());
        for (const Tally::Distinct &x : std::as_const(all))
            entries.append({x.text, x.count});
        RankFrequencies(entries, "ByFreq", true);
        code.Segments.reserve(entries.size());
        for (const TFreqEntry &e : entries)
            code.Segments.append({e.Text, e.Count, all.value(SegmentKey(e.Text, true)).documents});
    });
    return study;
}

void OnThreads(int count, int threads, const std::function<void(int)> &work)
{
    QThreadPool pool;
    std::atomic<int> next{0};
    for (int t = threadsFor(count, threads); t > 0; --t)
        pool.start([&] {
            for (int i = next++; i < count; i = next++)
                work(i);
        });
    pool.waitForDone();
}

TStudy CountStudy(const TTagArray &tags, const QStringList &paths, const std::function<void(int, int)> &progress,
                  int threads)
{
    TStudyCounter counter(tags);
    counter.d->threads = threads;
    const qsizetype n = counter.d->codes.size();
    const int total = int(paths.size());
    QList<QList<int>> perDocument(total);
    std::mutex tallies; // guards counter.d->tallies while threads start
    std::vector<std::exception_ptr> failed(static_cast<size_t>(total));
    enum { Waiting, Counted, Failed };
    std::vector<std::atomic<int>> state(static_cast<size_t>(total));
    // Documents after one that failed need not be counted; those before it still
    // are, since the first failure in the list is the one told.
    std::atomic<int> stopAfter{total};
    QThreadPool pool;
    std::atomic<int> next{0};
    for (int t = threadsFor(total, threads); t > 0; --t)
        pool.start([&] {
            std::unique_ptr<Patterns> patterns;
            Tally *tally = nullptr;
            for (int i = next++; i < total; i = next++) {
                int outcome = Failed;
                if (i <= stopAfter) {
                    try {
                        if (!patterns) {
                            patterns = std::make_unique<Patterns>(counter.d->codes);
                            const std::lock_guard lock(tallies);
                            counter.d->tallies.push_back(std::make_unique<Tally>(n));
                            tally = counter.d->tallies.back().get();
                        }
                        perDocument[i] = countDocument(*patterns, ReadDocumentText(paths[i]), i, *tally);
                        outcome = Counted;
                    } catch (...) {
                        failed[size_t(i)] = std::current_exception();
                        for (int at = stopAfter; i < at && !stopAfter.compare_exchange_weak(at, i);)
                            ;
                    }
                }
                state[size_t(i)].store(outcome, std::memory_order_release);
            }
        });
    // Progress tells the documents counted from the first one on without a gap, a
    // few times a second: waking for every document would take a core from the count.
    int ready = 0;
    bool finished = false;
    do {
        finished = pool.waitForDone(progress ? 40 : -1);
        while (ready < total && state[size_t(ready)].load(std::memory_order_acquire) == Counted) {
            ++ready;
            if (progress)
                progress(ready, total);
        }
    } while (!finished);
    for (const std::exception_ptr &e : failed)
        if (e)
            std::rethrow_exception(e);
    counter.d->perDocument = std::move(perDocument);
    counter.d->documents = paths;
    return counter.Result();
}
