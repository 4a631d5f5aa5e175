#include "study/Study.h"

#include <QHash>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <exception>
#include <latch>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "codelist/CodeTree.h"
#include "patterns/RegExpr.h"
#include "formats/DocumentText.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"

void ForEachSegment(const QString &text, TRegExpr &re, const std::function<void(const TSegmentMatch &)> &found)
{
    if (!re.Exec(text))
        return;
    do {
        const int inner = re.MatchPos(1);
        found({re.MatchPos(0), re.MatchPos(0) + re.MatchLen(0), inner, inner + re.MatchLen(1)});
    } while (re.ExecNext());
}

QList<TSegmentMatch> FindSegments(const QString &text, TRegExpr &re)
{
    QList<TSegmentMatch> found;
    ForEachSegment(text, re, [&](const TSegmentMatch &m) { found.append(m); });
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

// One distinct segment text of a code in some documents.
struct Distinct {
    QString key;       // SegmentKey of the text
    QString text;      // as it first occurs, in the first of the documents
    int firstDocument; // that document
    int lastDocument = -1; // the last document counted with it
    int count = 0;
    int documents = 0;
};

// A code's distinct segment texts.
class Distincts {
public:
    // Counts one segment, text[begin, end), of document doc.
    void Add(const QString &text, int begin, int end, int doc);
    // Adds from (other documents than these) to these; from is used up.
    void Merge(Distincts &&from);
    const std::vector<Distinct> &List() const { return list; }
    const Distinct *Find(const QString &key) const
    {
        const auto it = byKey.constFind(key);
        return it == byKey.cend() ? nullptr : &list[size_t(*it)];
    }

private:
    std::vector<Distinct> list;
    QHash<QString, int> byKey; // key -> index in list
    // The texts as written -> index in list. Nearly every segment repeats a text
    // seen before, which is found here in the document's own characters, without
    // making a copy or a key.
    QHash<QString, int> byText;
};

void Distincts::Add(const QString &text, int begin, int end, int doc)
{
    const QString seen = QString::fromRawData(text.constData() + begin, end - begin);
    auto at = byText.constFind(seen);
    if (at == byText.cend()) {
        const QString segment(seen.constData(), seen.size()); // owns its characters
        QString key = SegmentKey(segment, true);
        auto known = byKey.constFind(key);
        if (known == byKey.cend()) {
            known = byKey.insert(key, int(list.size()));
            list.push_back({std::move(key), segment, doc});
        }
        at = byText.insert(segment, *known);
    }
    Distinct &d = list[size_t(*at)];
    ++d.count;
    if (d.lastDocument != doc) {
        d.lastDocument = doc;
        ++d.documents;
    }
    // A thread's documents may come in any order: the text shown is the first
    // document's.
    if (doc < d.firstDocument) {
        d.firstDocument = doc;
        d.text = QString(seen.constData(), seen.size());
    }
}

void Distincts::Merge(Distincts &&from)
{
    if (list.empty()) {
        std::swap(*this, from);
        return;
    }
    for (Distinct &x : from.list) {
        const auto found = byKey.constFind(x.key);
        if (found == byKey.cend()) {
            byKey.insert(x.key, int(list.size()));
            list.push_back(std::move(x));
            continue;
        }
        Distinct &d = list[size_t(*found)];
        d.count += x.count;
        d.documents += x.documents;
        if (x.firstDocument < d.firstDocument) {
            d.firstDocument = x.firstDocument;
            d.text = std::move(x.text);
        }
    }
}

// What some documents add up to: per code every distinct segment text, so that
// what is kept does not grow with the documents, and the co-occurrences.
struct Tally {
    QList<Distincts> codes;
    std::vector<int> coOccurrence; // [a * n + b]
    explicit Tally(qsizetype n) : codes(n), coOccurrence(size_t(n * n), 0) {}
};

// Counts documents one at a time into a tally, with the codes' patterns made
// once; one per thread, since a pattern holds its last match.
// Whether some code lies under another.
bool HasCodeTree(const TTagArray &codes)
{
    const TCodeTree tree = CodeTreeOf(codes);
    return std::any_of(tree.Parent.cbegin(), tree.Parent.cend(), [](int p) { return p >= 0; });
}

class DocumentCounter {
public:
    explicit DocumentCounter(const TTagArray &codes)
        : tally(codes.size()), codes(codes), tree(HasCodeTree(codes)), extents(size_t(codes.size()))
    {
        for (const TTagInfo &tag : codes)
            patterns.push_back(std::make_unique<TRegExpr>(SegmentPattern(tag)));
    }
    // Counts text as document doc; perCode gets its segments per code, perTree
    // those with the codes below it.
    void Count(const QString &text, int doc, int *perCode, int *perTree);

    Tally tally;

private:
    const TTagArray &codes;
    bool tree;
    std::vector<std::unique_ptr<TRegExpr>> patterns;
    std::vector<std::vector<Extent>> extents; // [code], this document's; kept for the next
};

void DocumentCounter::Count(const QString &text, int doc, int *perCode, int *perTree)
{
    const qsizetype n = tally.codes.size();
    for (qsizetype c = 0; c < n; ++c) {
        Distincts &distinct = tally.codes[c];
        std::vector<Extent> &found = extents[size_t(c)];
        found.clear();
        TRegExpr &re = *patterns[size_t(c)];
        if (re.Exec(text))
            do {
                int b = re.MatchPos(1), e = b + re.MatchLen(1);
                TrimRange(text, b, e);
                if (b == e)
                    continue; // blank: no segment, as in Statistics
                distinct.Add(text, b, e, doc);
                found.push_back({b, e});
            } while (re.ExecNext());
        perCode[c] = int(found.size());
    }
    if (tree) {
        std::vector<std::vector<TSegmentRange>> ranges(static_cast<size_t>(n));
        for (size_t c = 0; c < size_t(n); ++c)
            for (const Extent &x : extents[c])
                ranges[c].push_back({x.begin, x.end});
        const QList<int> totals = TreeTotals(codes, text, ranges);
        std::copy(totals.begin(), totals.end(), perTree);
    } else {
        std::copy(perCode, perCode + n, perTree);
    }
    // The extents of one code never overlap and come in text order, so one walk
    // over both lists finds, for every segment of a, whether a segment of b meets it.
    for (qsizetype a = 0; a < n; ++a) {
        for (qsizetype b = 0; b < n; ++b) {
            if (a == b || extents[size_t(a)].empty() || extents[size_t(b)].empty())
                continue;
            const std::vector<Extent> &other = extents[size_t(b)];
            size_t j = 0;
            int hits = 0;
            for (const Extent &x : extents[size_t(a)]) {
                while (j < other.size() && other[j].end <= x.begin)
                    ++j;
                if (j < other.size() && other[j].begin < x.end)
                    ++hits;
            }
            tally.coOccurrence[size_t(a * n + b)] += hits;
        }
    }
}

int threadsFor(int count, int threads)
{
    return std::max(1, std::min(count, threads > 0 ? threads : QThread::idealThreadCount()));
}

QList<QList<int>> coOccurrence(const Tally &tally)
{
    const qsizetype n = tally.codes.size();
    QList<QList<int>> table(n, QList<int>(n, 0));
    for (qsizetype a = 0; a < n; ++a)
        for (qsizetype b = 0; b < n; ++b)
            table[a][b] = tally.coOccurrence[size_t(a * n + b)];
    return table;
}

} // namespace

struct TStudyCounter::Impl {
    TTagArray codes;
    QStringList documents;
    std::vector<int> perDocument; // [document * codes + code]
    std::vector<int> perTree;     // the same with the codes below each
    std::unique_ptr<DocumentCounter> counter; // for AddDocument

    // Code c of the study: its totals and its distinct texts ranked.
    void FillCode(TStudyCode &code, qsizetype c, const Tally &tally) const;
    // The study without its codes' tables, which FillCode fills, and its
    // co-occurrences.
    TStudy Outline() const;
};

void TStudyCounter::Impl::FillCode(TStudyCode &code, qsizetype c, const Tally &tally) const
{
    const qsizetype n = codes.size();
    const TTagInfo &tag = codes[c];
    code.Name = tag.Name;
    code.TagText = tag.BeginTag + "..." + tag.EndTag;
    code.ColorHex = tag.ColorHex;
    code.PerDocument.reserve(documents.size());
    for (size_t at = size_t(c); at < perDocument.size(); at += size_t(n)) {
        const int count = perDocument[at];
        code.PerDocument.append(count);
        code.SegmentCount += count;
        code.TreePerDocument.append(perTree[at]);
        code.TreeCount += perTree[at];
        if (count > 0)
            ++code.DocumentCount;
    }
    // Every distinct text over all documents, shown as it first occurs, as
    // CountFrequencies counts them; the ranking does not depend on their order.
    const Distincts &all = tally.codes[c];
    TEntryList entries;
    entries.reserve(qsizetype(all.List().size()));
    for (const Distinct &x : all.List())
        entries.append({x.text, x.count});
    RankFrequencies(entries, "ByFreq", true);
    code.Segments.reserve(entries.size());
    for (const TFreqEntry &e : entries)
        code.Segments.append({e.Text, e.Count, all.Find(SegmentKey(e.Text, true))->documents});
}

TStudy TStudyCounter::Impl::Outline() const
{
    const qsizetype n = codes.size();
    TStudy study;
    study.Documents = documents;
    study.Codes.resize(n);
    study.Tree = HasCodeTree(codes);
    return study;
}

TStudyCounter::TStudyCounter(const TTagArray &tags) : d(std::make_unique<Impl>())
{
    d->codes = CountedCodes(tags);
}

TStudyCounter::~TStudyCounter() = default;

void TStudyCounter::AddDocument(const QString &name, const QString &text)
{
    if (!d->counter) {
        d->counter = std::make_unique<DocumentCounter>(d->codes);
    }
    const size_t at = d->perDocument.size();
    d->perDocument.resize(at + size_t(d->codes.size()));
    d->perTree.resize(d->perDocument.size());
    d->counter->Count(text, int(d->documents.size()), d->perDocument.data() + at, d->perTree.data() + at);
    d->documents.append(name);
}

TStudy TStudyCounter::Result() const
{
    TStudy study = d->Outline();
    const Tally none(d->codes.size());
    const Tally &tally = d->counter ? d->counter->tally : none;
    for (qsizetype c = 0; c < study.Codes.size(); ++c)
        d->FillCode(study.Codes[c], c, tally);
    study.CoOccurrence = coOccurrence(tally);
    return study;
}

static int StartThreads(int wanted, const std::function<void(int)> &body, std::vector<std::thread> &started)
{
    for (int t = 0; t < wanted; ++t) {
        try {
            started.emplace_back(body, t);
        } catch (const std::system_error &) {
            // No room for another thread (a limit on address space or on processes):
            // those that did start do the work.
            break;
        }
    }
    return int(started.size());
}

void OnThreads(int count, int threads, const std::function<void(int)> &work)
{
    std::atomic<int> next{0};
    std::vector<std::exception_ptr> failed(size_t(std::max(count, 0)));
    auto take = [&](int) {
        for (int i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                failed[size_t(i)] = std::current_exception();
            }
        }
    };
    // The calling thread takes its share too.
    std::vector<std::thread> helpers;
    StartThreads(threadsFor(count, threads) - 1, take, helpers);
    take(0);
    for (std::thread &h : helpers)
        h.join();
    for (const std::exception_ptr &e : failed)
        if (e)
            std::rethrow_exception(e);
}

QStringList ReadDocumentTexts(const QStringList &paths, int threads)
{
    std::vector<QString> texts(size_t(paths.size()));
    OnThreads(int(paths.size()), threads, [&](int i) { texts[size_t(i)] = ReadDocumentText(paths[i]); });
    QStringList out;
    out.reserve(paths.size());
    for (QString &t : texts)
        out.append(std::move(t));
    return out;
}

TStudy CountStudy(const TTagArray &tags, const QStringList &paths, const std::function<void(int, int)> &progress,
                  int threads)
{
    TStudyCounter::Impl whole;
    whole.codes = CountedCodes(tags);
    whole.documents = paths;
    const qsizetype n = whole.codes.size();
    const int total = int(paths.size());
    whole.perDocument.resize(size_t(total) * size_t(n));
    whole.perTree.resize(whole.perDocument.size());
    const int workers = threadsFor(total, threads);
    // Each thread keeps its tally until all are done; then the tallies are added up
    // code by code on all threads, each code by one of them.
    std::vector<std::unique_ptr<Tally>> tallies(static_cast<size_t>(workers));
    Tally all(n);
    std::vector<std::exception_ptr> failed(static_cast<size_t>(total));
    enum { Waiting, Counted, Failed };
    std::vector<std::atomic<int>> state(static_cast<size_t>(total));
    // Documents after one that failed need not be counted; those before it still
    // are, since the first failure in the list is the one told.
    std::atomic<int> stopAfter{total};
    std::atomic<int> next{0};
    std::latch merged(workers);
    TStudy study = whole.Outline();
    std::atomic<int> nextCode{0};
    std::mutex doneLock;
    std::condition_variable doneSignal;
    int running = 0;
    auto body = [&](int t) {
        [&] {
            std::unique_ptr<DocumentCounter> counter;
            for (int i = next++; i < total; i = next++) {
                int outcome = Failed;
                if (i <= stopAfter) {
                    try {
                        if (!counter)
                            counter = std::make_unique<DocumentCounter>(whole.codes);
                        counter->Count(ReadDocumentText(paths[i]), i, whole.perDocument.data() + size_t(i) * size_t(n),
                                       whole.perTree.data() + size_t(i) * size_t(n));
                        outcome = Counted;
                    } catch (...) {
                        failed[size_t(i)] = std::current_exception();
                        for (int at = stopAfter; i < at && !stopAfter.compare_exchange_weak(at, i);)
                            ;
                    }
                }
                state[size_t(i)].store(outcome, std::memory_order_release);
            }
            if (counter) {
                tallies[size_t(t)] = std::make_unique<Tally>(std::move(counter->tally));
                counter.reset(); // its patterns, freed while the others still count
            }
            merged.arrive_and_wait();
            if (stopAfter < total)
                return;
            for (int c = nextCode++; c < n; c = nextCode++) {
                for (const std::unique_ptr<Tally> &tally : tallies)
                    if (tally)
                        all.codes[c].Merge(std::move(tally->codes[c]));
                whole.FillCode(study.Codes[c], c, all);
            }
        }();
        std::lock_guard<std::mutex> hold(doneLock);
        --running;
        doneSignal.notify_all();
    };
    // All at once: they wait for each other. Where fewer can start, those do the
    // work, and where none can, this thread does.
    std::vector<std::thread> started;
    running = workers;
    const int threadCount = StartThreads(workers, body, started);
    if (threadCount < workers) {
        {
            std::lock_guard<std::mutex> hold(doneLock);
            running -= workers - threadCount - (threadCount == 0);
        }
        merged.count_down(workers - std::max(threadCount, 1));
        if (threadCount == 0)
            body(0);
    }
    // Progress tells the documents counted from the first one on without a gap, a
    // few times a second: waking for every document would take a core from the count.
    int ready = 0;
    bool finished = false;
    do {
        {
            std::unique_lock<std::mutex> hold(doneLock);
            if (progress)
                doneSignal.wait_for(hold, std::chrono::milliseconds(40), [&] { return running == 0; });
            else
                doneSignal.wait(hold, [&] { return running == 0; });
            finished = running == 0;
        }
        while (ready < total && state[size_t(ready)].load(std::memory_order_acquire) == Counted) {
            ++ready;
            if (progress)
                progress(ready, total);
        }
    } while (!finished);
    for (std::thread &t : started)
        t.join();
    for (const std::exception_ptr &e : failed)
        if (e)
            std::rethrow_exception(e);
    for (const std::unique_ptr<Tally> &tally : tallies)
        if (tally)
            for (size_t i = 0; i < all.coOccurrence.size(); ++i)
                all.coOccurrence[i] += tally->coOccurrence[i];
    study.CoOccurrence = coOccurrence(all);
    // What is left of the tallies is freed meanwhile on another thread: the texts
    // the study holds are shared with them.
    tallies.push_back(std::make_unique<Tally>(std::move(all)));
    QThreadPool::globalInstance()->start(
        [left = std::make_shared<std::vector<std::unique_ptr<Tally>>>(std::move(tallies))] {});
    return study;
}

void OnThreadsInOrder(int count, int threads, const std::function<void(int, int)> &work,
                      const std::function<void(int, int)> &delivered)
{
    std::mutex lock;
    std::condition_variable doneOne;
    std::vector<char> done(static_cast<size_t>(std::max(count, 0)), 0);
    std::vector<std::exception_ptr> failed(static_cast<size_t>(std::max(count, 0)));
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    QThreadPool pool;
    const int workers = threadsFor(count, threads);
    pool.setMaxThreadCount(workers);
    for (int t = 0; t < workers && count > 0; ++t)
        pool.start([&, t] {
            for (int i = next++; i < count && !stop; i = next++) {
                std::exception_ptr error;
                try {
                    work(t, i);
                } catch (...) {
                    error = std::current_exception();
                }
                const std::lock_guard<std::mutex> hold(lock);
                done[size_t(i)] = 1;
                failed[size_t(i)] = error;
                doneOne.notify_one();
            }
        });
    // However this ends, the threads stop taking work and are waited for.
    struct Join {
        QThreadPool &pool;
        std::atomic<bool> &stop;
        ~Join()
        {
            stop = true;
            pool.waitForDone();
        }
    } join{pool, stop};
    for (int from = 0; from < count;) {
        int to = from;
        {
            std::unique_lock<std::mutex> hold(lock);
            doneOne.wait(hold, [&] { return done[size_t(from)] != 0; });
            while (to < count && done[size_t(to)] && !failed[size_t(to)])
                ++to;
            if (to == from)
                std::rethrow_exception(failed[size_t(from)]);
        }
        delivered(from, to);
        from = to;
    }
}

int ThreadsFor(int count, int threads)
{
    return threadsFor(count, threads);
}

void KeepSegmentsOf(const QStringList &paths, const TTagArray &tags,
                    const std::function<void(std::vector<TDocumentSegments> &&)> &deliver, int threads)
{
    const int total = int(paths.size());
    std::vector<std::optional<TDocumentSegments>> done(static_cast<size_t>(total));
    // Each thread's index, its searches made once.
    const size_t workers = static_cast<size_t>(threadsFor(total, threads));
    std::vector<std::unique_ptr<TSegmentIndex>> indexes(workers);
    std::vector<char> made(workers, 0);
    OnThreadsInOrder(
        total, threads,
        [&](int t, int i) {
            std::unique_ptr<TSegmentIndex> &index = indexes[size_t(t)];
            if (!index)
                index = std::make_unique<TSegmentIndex>();
            const QString text = ReadDocumentText(paths[i]);
            made[size_t(t)] ? index->Reset(text) : index->Reset(text, tags);
            made[size_t(t)] = 1;
            done[size_t(i)] = KeepSegments(paths[i], *index);
            index->Reset(QString()); // the text is not kept until the next
        },
        [&](int from, int to) {
            std::vector<TDocumentSegments> ready;
            for (int i = from; i < to; ++i) {
                ready.push_back(std::move(*done[size_t(i)]));
                done[size_t(i)].reset();
            }
            deliver(std::move(ready));
        });
}
