#include "query/Run.h"

#include <QMutex>
#include <QThread>

#include <atomic>
#include <exception>

#include "formats/DocumentText.h"
#include "study/Study.h"
#include "study/StudyFile.h"

namespace {

// Runs work(i, text) over every document on threads, in any order, and reports
// progress on the calling thread. The first failure (in document order) is
// thrown once all are done.
void overDocuments(const QStringList &paths, int threads, const std::function<void(int, int)> &progress,
                   const std::function<void(int, const QString &)> &work)
{
    const int total = int(paths.size());
    std::vector<std::exception_ptr> errors(size_t(paths.size()));
    std::atomic<int> done{0};
    QThread *caller = QThread::currentThread();
    OnThreads(total, threads, [&](int i) {
        try {
            work(i, ReadDocumentText(paths[i]));
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
        const int d = ++done;
        if (progress && QThread::currentThread() == caller)
            progress(d, total);
    });
    if (progress)
        progress(total, total);
    for (const auto &e : errors)
        if (e)
            std::rethrow_exception(e);
}

const QString queriesHeader = QStringLiteral("[queries]");

} // namespace

TSegmentList QuerySegments(const TQuery &query, const QString &coded, const TTagArray &codes)
{
    const TQueryText doc(coded, codes);
    const QList<int> &source = doc.Uncoded().Source;
    TLineTable lines;
    lines.Reset(coded);
    TSegmentList out;
    quint32 id = 1;
    for (const TQueryRange &r : query.Evaluate(doc)) {
        TSegment s;
        s.Code = r.Code;
        s.TextStart = source[r.Begin];
        s.TextLength = source[r.End - 1] + 1 - s.TextStart;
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

TQueryResult RunQuery(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                      const std::function<void(int, int)> &progress, int threads)
{
    std::vector<TQueryDocument> found(size_t(paths.size()));
    overDocuments(paths, threads, progress, [&](int i, const QString &text) {
        TSegmentList segments = QuerySegments(query, text, codes);
        if (!segments.empty())
            found[size_t(i)] = {paths[i], text, std::move(segments)};
    });
    TQueryResult out;
    out.PerCode = QList<int>(codes.size(), 0);
    for (TQueryDocument &d : found) {
        out.PerDocument.append(int(d.Segments.size()));
        if (d.Segments.empty())
            continue;
        for (TSegment &s : d.Segments)
            ++out.PerCode[s.Code];
        out.Total += int(d.Segments.size());
        out.Documents.push_back(std::move(d));
        // The views must see the text where it now lives.
        TQueryDocument &kept = out.Documents.back();
        for (TSegment &s : kept.Segments)
            s.Text = QStringView(kept.Text).mid(s.TextStart, s.TextLength);
    }
    return out;
}

TSearchResult RunSearch(const TSearchOptions &options, const TTagArray &codes, const QStringList &paths,
                        int withinCode, const std::function<void(int, int)> &progress, int threads)
{
    std::vector<TSearchHits> found(size_t(paths.size()));
    overDocuments(paths, threads, progress, [&](int i, const QString &text) {
        const TQueryText doc(text, codes);
        found[size_t(i)] = SearchText(doc, options, withinCode >= 0 ? &doc.Segments(withinCode) : nullptr);
    });
    TSearchResult out;
    for (size_t i = 0; i < found.size(); ++i)
        for (TSearchHit &h : found[i])
            out.emplace_back(int(i), std::move(h));
    return out;
}

TWordCounts RunWordCounts(const TWordCountOptions &options, const TTagArray &codes, const QStringList &paths,
                          int withinCode, const TQuery *query, int threads)
{
    TWordCounter all(options);
    QMutex lock;
    overDocuments(paths, threads, {}, [&](int, const QString &text) {
        TWordCounter mine(options);
        const TQueryText doc(text, codes);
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
    });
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
