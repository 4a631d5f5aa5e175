#include "query/Run.h"

#include <QMutex>

#include <memory>

#include "formats/DocumentText.h"
#include "study/Study.h"
#include "study/StudyFile.h"

namespace {

// Reads and takes apart every document on threads, each thread with its own
// patterns, and runs work(worker, i, coded text, document) there (worker: the
// thread's number, for what each thread keeps). delivered(i) runs on the calling
// thread for every document in list order, as soon as it and all before it are
// done, while the threads go on. A document that cannot be read ends it with its
// error once those before it were delivered. The documents give their places in
// the coded text through SourceOf: every user needs a few places only (a result's
// or a hit's ends, or none), not a table of every character. Without withText,
// they come without their text without tags too (a query that needs none).
void overDocuments(const QStringList &paths, const TTagArray &codes, int threads,
                   const std::function<void(int, int, QString &&, const TQueryText &)> &work,
                   const std::function<void(int)> &delivered, bool withText = true)
{
    const int total = int(paths.size());
    std::vector<std::unique_ptr<TUncoder>> uncoders(size_t(ThreadsFor(total, threads)));
    // Each thread lets go of a document's coded text only once it has read the
    // next: let go first, it would leave the top of the thread's heap empty, and
    // the allocator hands such memory back to the system, to map it again for
    // the next document.
    std::vector<QString> lastTexts(uncoders.size());
    OnThreadsInOrder(
        total, threads,
        [&](int t, int i) {
            QString text = ReadDocumentText(paths[i]);
            std::unique_ptr<TUncoder> &uncoder = uncoders[size_t(t)];
            if (!uncoder)
                uncoder = std::make_unique<TUncoder>(codes);
            TQueryText doc(withText ? uncoder->WithoutSource(text) : uncoder->PlacesOnly(text));
            work(t, i, std::move(text), doc);
            uncoder->Recycle(std::move(doc).TakeUncoded());
            // Still here unless work kept it.
            lastTexts[size_t(t)] = std::move(text);
        },
        [&](int from, int to) {
            for (int i = from; delivered && i < to; ++i)
                delivered(i);
        });
}

const QString queriesHeader = QStringLiteral("[queries]");

} // namespace

namespace {

// Lines and columns of places asked in text order, counted on from the last one:
// only the text up to the last result is read, and no table of every line is made.
class LinesOnward {
public:
    explicit LinesOnward(const QString &text) : text(reinterpret_cast<const char16_t *>(text.constData())) {}
    std::pair<int, int> LineColumn(int position)
    {
        if (position < at) {
            at = 0;
            line = 1;
        }
        // Line breaks counted a block at a time, which the compiler does many
        // characters at once; only the last line's start is looked for.
        constexpr int block = 64;
        for (; at + block <= position; at += block) {
            int breaks = 0;
            for (int k = 0; k < block; ++k)
                breaks += text[at + k] == u'\n';
            line += breaks;
        }
        for (; at < position; ++at)
            line += text[at] == u'\n';
        int lineStart = position;
        while (lineStart > 0 && text[lineStart - 1] != u'\n')
            --lineStart;
        return {line, position - lineStart + 1};
    }

private:
    const char16_t *text;
    int at = 0, line = 1;
};

TSegmentList segmentsOf(const TQuery &query, const TQueryText &doc, const QString &coded)
{
    const TUncodedText &uncoded = doc.Uncoded();
    LinesOnward lines(coded);
    TSegmentList out;
    quint32 id = 1;
    const TQueryRanges results = query.Evaluate(doc);
    out.reserve(results.size());
    for (const TQueryRange &r : results) {
        TSegment s;
        s.Code = r.Code;
        s.TextStart = uncoded.SourceOf(r.Begin);
        s.TextLength = uncoded.SourceOf(r.End - 1) + 1 - s.TextStart;
        // The stretch itself is what a jump selects: its tags are not its own.
        s.Start = s.TextStart;
        s.Length = s.TextLength;
        std::tie(s.Line, s.Column) = lines.LineColumn(s.TextStart);
        s.Text = QStringView(coded).mid(s.TextStart, s.TextLength);
        s.Id = id++;
        out.push_back(s);
    }
    return out;
}

} // namespace

TSegmentList QuerySegments(const TQuery &query, const QString &coded, const TTagArray &codes)
{
    TUncoder uncoder(codes);
    return segmentsOf(query, TQueryText(query.NeedsText() ? uncoder.WithoutSource(coded) : uncoder.PlacesOnly(coded)),
                      coded);
}

void StreamQuery(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                 const std::function<void(int, TQueryDocument &&)> &deliver, int threads)
{
    std::vector<TQueryDocument> found(size_t(paths.size()));
    overDocuments(
        paths, codes, threads,
        [&](int, int i, QString &&text, const TQueryText &doc) {
            TSegmentList segments = segmentsOf(query, doc, text);
            if (segments.empty())
                return;
            TQueryDocument &kept = found[size_t(i)];
            kept = {paths[i], std::move(text), std::move(segments)};
            // The views must see the text where it now lives.
            for (TSegment &s : kept.Segments)
                s.Text = QStringView(kept.Text).mid(s.TextStart, s.TextLength);
        },
        [&](int i) { deliver(i, std::move(found[size_t(i)])); }, query.NeedsText());
}

void StreamQueryKept(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                     const std::function<void(int, TDocumentSegments &&)> &deliver, int threads)
{
    std::vector<TDocumentSegments> found(paths.size());
    overDocuments(
        paths, codes, threads,
        [&](int, int i, QString &&text, const TQueryText &doc) {
            TSegmentList segments = segmentsOf(query, doc, text);
            if (!segments.empty())
                found[size_t(i)] = KeepSegments(paths[i], text, std::move(segments));
        },
        [&](int i) { deliver(i, std::move(found[size_t(i)])); }, query.NeedsText());
}

TQueryResult RunQuery(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                      const std::function<void(int, int)> &progress, int threads)
{
    TQueryResult out;
    out.PerCode = QList<int>(codes.size(), 0);
    const int total = int(paths.size());
    StreamQueryKept(
        query, codes, paths,
        [&](int i, TDocumentSegments &&d) {
            out.PerDocument.append(int(d.Segments.size()));
            if (!d.Segments.empty()) {
                for (const TSegment &s : d.Segments)
                    ++out.PerCode[s.Code];
                out.Total += int(d.Segments.size());
                out.Documents.push_back(std::move(d));
            }
            if (progress)
                progress(i + 1, total);
        },
        threads);
    return out;
}

void StreamSearch(const TSearchOptions &options, const TTagArray &codes, const QStringList &paths, int withinCode,
                  const std::function<void(int, TSearchHits &&, QString &&)> &deliver, int threads)
{
    std::vector<TSearchHits> found(size_t(paths.size()));
    std::vector<QString> texts(size_t(paths.size()));
    std::vector<std::unique_ptr<TTextSearch>> searches(size_t(ThreadsFor(int(paths.size()), threads)));
    overDocuments(
        paths, codes, threads,
        [&](int t, int i, QString &&text, const TQueryText &doc) {
            std::unique_ptr<TTextSearch> &search = searches[size_t(t)];
            if (!search)
                search = std::make_unique<TTextSearch>(options);
            found[size_t(i)] = (*search)(doc, withinCode >= 0 ? &doc.Segments(withinCode) : nullptr);
            if (!found[size_t(i)].empty())
                texts[size_t(i)] = std::move(text);
        },
        [&](int i) { deliver(i, std::move(found[size_t(i)]), std::move(texts[size_t(i)])); });
}

TSearchResult RunSearch(const TSearchOptions &options, const TTagArray &codes, const QStringList &paths,
                        int withinCode, const std::function<void(int, int)> &progress, int threads)
{
    TSearchResult out;
    const int total = int(paths.size());
    StreamSearch(
        options, codes, paths, withinCode,
        [&](int i, TSearchHits &&hits, QString &&) {
            for (TSearchHit &h : hits)
                out.emplace_back(i, std::move(h));
            if (progress)
                progress(i + 1, total);
        },
        threads);
    return out;
}

TWordCounts RunWordCounts(const TWordCountOptions &options, const TTagArray &codes, const QStringList &paths,
                          int withinCode, const TQuery *query, int threads)
{
    TWordCounter all(options);
    QMutex lock;
    overDocuments(
        paths, codes, threads,
        [&](int, int, QString &&, const TQueryText &doc) {
            TWordCounter mine(options);
            if (withinCode < 0 && !query) {
                mine.Add(doc.Text());
            } else {
                // A stretch coded twice is counted once.
                const TQueryRanges parts = Coverage(query ? query->Evaluate(doc) : doc.Segments(withinCode));
                for (const TQueryRange &r : parts)
                    mine.Add(QStringView(doc.Text()).mid(r.Begin, r.End - r.Begin));
            }
            QMutexLocker hold(&lock);
            all.Merge(mine);
        },
        {});
    return all.Result();
}

QList<std::pair<QString, QString>> SavedQueries(const TStudyFile &study)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &section : study.KeptSections) {
        QStringList lines = section.split(u'\n');
        if (lines.isEmpty() || lines.takeFirst().trimmed() != queriesHeader)
            continue;
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && !line.trimmed().startsWith(u'#'))
                out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        }
    }
    return out;
}

void SaveQuery(TStudyFile &study, const QString &name, const QString &text)
{
    QString clean = name;
    clean.replace(u'=', u'-');
    clean = clean.simplified();
    const QString line = clean + QStringLiteral(" = ") + QString(text).simplified();
    for (QString &section : study.KeptSections) {
        QStringList lines = section.split(u'\n');
        if (lines.isEmpty() || lines.first().trimmed() != queriesHeader)
            continue;
        bool replaced = false;
        for (QString &l : lines) {
            const qsizetype eq = l.indexOf(u'=');
            if (eq > 0 && l.left(eq).trimmed() == clean) {
                l = line;
                replaced = true;
            }
        }
        if (!replaced)
            lines.append(line);
        section = lines.join(u'\n');
        return;
    }
    study.KeptSections.append(queriesHeader + u'\n' + line);
}

QStringList DocumentsWith(const TStudyFile &study, const QString &attribute, const QString &value)
{
    QStringList out;
    for (const TStudyDocument &d : study.Documents)
        if (attribute.isEmpty() || d.Value(attribute) == value)
            out.append(study.Absolute(d.Path));
    return out;
}
