/*
 * Presents a study's documents as a table model whose segments and codes are counted in the
 * background, and filters that table by file name and attribute value. Requests to count go
 * through count(), which marks rows as waiting, gives each a new ticket and starts a thread.
 * Results collect in a list under a lock, and a queued call of takeResults() brings them into the
 * rows on the model's own thread. A result whose ticket is no longer its row's is dropped, so rows
 * can be recounted or moved while threads run. rows, byPath and the study's documents must keep
 * the same order.
 */
#include "study/StudyDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>

#include "patterns/RegExpr.h"
#include "formats/DocumentText.h"
#include "stats/Statistics.h"
#include "study/Study.h"

namespace {

// The codes' segment patterns, made once for many documents.
struct Patterns {
    explicit Patterns(const TTagArray &tags)
    {
        for (const TTagInfo &tag : tags)
            list.push_back(std::make_unique<TRegExpr>(SegmentPattern(tag)));
    }
    // Codes counts the codes that occur, Segments all their matches: codes with 3, 0 and 2 matches
    // give 5 segments and 2 codes. The patterns are handed on as non-const, so one set serves one
    // thread at a time.
    TDocumentCount Count(const QString &text)
    {
        TDocumentCount count;
        for (const std::unique_ptr<TRegExpr> &re : list) {
            const auto n = FindSegments(text, *re).size();
            count.Segments += int(n);
            count.Codes += n > 0 ? 1 : 0;
        }
        return count;
    }
    std::vector<std::unique_ptr<TRegExpr>> list;
};

} // namespace

// Makes the patterns anew on each call and takes tags as given, without the CountedCodes step that
// the model applies to its own.
TDocumentCount CountDocument(const QString &text, const TTagArray &tags)
{
    return Patterns(tags).Count(text);
}

namespace {

// Asks data() for a value to sort by: names in lower case, and -1 for a document without a count.
constexpr int SortRole = Qt::UserRole + 3;

QDateTime stampOf(const QString &path) { return QFileInfo(path).lastModified(); }

} // namespace

TStudyDocumentsModel::TStudyDocumentsModel(QObject *parent) : QAbstractTableModel(parent) {}

// The threads use this object's lock and result list, so they must have ended before its members
// go.
TStudyDocumentsModel::~TStudyDocumentsModel() { stopCounting(); }

// Sets the shared flag, so documents not yet begun are skipped, and waits for those in work. The
// lock is taken after the joins, because a worker needs it to hand in its last result. A
// takeResults() call still queued then finds an empty list and returns. Dropping the flag makes
// the next count() start with a new one.
void TStudyDocumentsModel::stopCounting()
{
    if (stop)
        stop->store(true);
    for (Worker &w : workers)
        w.thread.join();
    workers.clear();
    stop.reset();
    std::lock_guard guard(lock);
    done.clear();
    posted = false;
}

// Does nothing while a row still waits for its count. Otherwise the join can still wait for a
// thread that is busy with jobs overtaken by a later count.
void TStudyDocumentsModel::EndWorkers()
{
    if (pending > 0)
        return;
    for (Worker &w : workers)
        w.thread.join();
    workers.clear();
}

// The old threads end before the rows are replaced. Counting starts after endResetModel, since
// count() emits dataChanged for rows the views must already know.
void TStudyDocumentsModel::SetStudy(const TStudyFile &s, const TTagArray &tags)
{
    stopCounting();
    beginResetModel();
    study = s;
    open = true;
    codes = CountedCodes(tags);
    rows.assign(size_t(study.Documents.size()), Row{});
    rebuildIndex();
    pending = 0;
    endResetModel();
    QList<int> all;
    for (int i = 0; i < int(rows.size()); ++i)
        all << i;
    count(all);
}

void TStudyDocumentsModel::Clear()
{
    stopCounting();
    beginResetModel();
    study = TStudyFile();
    open = false;
    rows.clear();
    byPath.clear();
    pending = 0;
    openPath.clear();
    endResetModel();
}

// A path's position in DocumentPaths is used as its row, so that list must run parallel to
// study.Documents.
void TStudyDocumentsModel::rebuildIndex()
{
    byPath.clear();
    const QStringList paths = study.DocumentPaths();
    for (int i = 0; i < paths.size(); ++i)
        byPath.insert(paths[i], i);
}

// Keeps counts by path, not by row: when the second of three documents is removed, the third moves
// to row 1 with its count. The lookup needs the old byPath and rows, so both are replaced after
// the loop. Threads are left running.
void TStudyDocumentsModel::ChangeStudy(const TStudyFile &changed)
{
    beginResetModel();
    std::vector<Row> kept;
    // New documents, and those still being counted: their results would come for
    // the rows they had.
    QList<int> fresh;
    const QStringList paths = changed.DocumentPaths();
    for (int i = 0; i < paths.size(); ++i) {
        const auto old = byPath.constFind(paths[i]);
        kept.push_back(old != byPath.constEnd() ? rows[size_t(*old)] : Row{});
        if (kept.back().state == Row::Waiting) {
            // With no ticket, results under way no longer match, and count() adds the row to
            // pending again, which starts from 0 below.
            kept.back().ticket = 0;
            fresh << i;
        }
    }
    study = changed;
    rows = std::move(kept);
    rebuildIndex();
    pending = 0;
    endResetModel();
    count(fresh);
}

// Without an open study the codes are not even stored, as SetStudy brings its own. With one, every
// row is counted again, and the tickets overtake counts still under way.
void TStudyDocumentsModel::SetCodes(const TTagArray &tags)
{
    if (!open)
        return;
    codes = CountedCodes(tags);
    QList<int> all;
    for (int i = 0; i < int(rows.size()); ++i)
        all << i;
    count(all);
}

void TStudyDocumentsModel::Recount(const QString &path)
{
    const int row = byPath.value(path, -1);
    if (row < 0)
        return;
    rows[size_t(row)].changed = false;
    count({row});
}

// Compares for any difference, so an older file put back is noticed too. Waiting rows are skipped:
// their stamp comes with the result. The changed mark outlives the recount, until Recount() or
// SetOpenDocument() clears it.
void TStudyDocumentsModel::CheckDisk()
{
    QList<int> changedRows;
    for (int i = 0; i < int(rows.size()); ++i) {
        Row &r = rows[size_t(i)];
        if (r.state == Row::Waiting)
            continue;
        const QDateTime now = stampOf(study.Absolute(study.Documents[i].Path));
        if (now != r.stamp) {
            r.changed = true;
            changedRows << i;
        }
    }
    if (!changedRows.isEmpty())
        count(changedRows);
}

// which must be in ascending order, as its first and last entries bound the range reported as
// changed.
void TStudyDocumentsModel::count(const QList<int> &which)
{
    if (which.isEmpty())
        return;
    // Finished workers are let go; the rest keep counting what they took.
    for (auto w = workers.begin(); w != workers.end();)
        if (w->finished->load()) {
            w->thread.join();
            w = workers.erase(w);
        } else {
            ++w;
        }
    if (!stop)
        stop = std::make_shared<std::atomic<bool>>(false);
    struct Job {
        QString path;
        int row;
        unsigned ticket;
    };
    std::vector<Job> jobs;
    jobs.reserve(size_t(which.size()));
    for (int row : which) {
        Row &r = rows[size_t(row)];
        // pending counts waiting rows, not jobs, so a row already waiting with a ticket is not
        // added again. If 3 of 10 rows wait when all are recounted, 7 are added and pending is 10;
        // the 3 overtaken results are dropped without lowering it.
        if (r.state != Row::Waiting || r.ticket == 0)
            ++pending;
        if (r.state != Row::Waiting)
            r.state = Row::Waiting;
        r.ticket = ++tickets;
        jobs.push_back({study.Absolute(study.Documents[row].Path), row, r.ticket});
    }
    const QModelIndex first = index(which.first(), SegmentsColumn), last = index(which.last(), CodesColumn);
    emit dataChanged(first.siblingAtColumn(NameColumn), last);
    Worker w;
    w.finished = std::make_shared<std::atomic<bool>>(false);
    // The thread works on its own copies of the jobs, with paths already absolute, and of the
    // codes, since study and codes may change meanwhile. OnThreads blocks its caller, so it runs
    // in this extra thread and not in the model's.
    w.thread = std::thread([this, jobs = std::move(jobs), tags = codes, stopped = stop, finished = w.finished] {
        // Each thread takes a set of patterns for its documents, and gives it back.
        std::mutex spareLock;
        std::vector<std::unique_ptr<Patterns>> spare;
        OnThreads(int(jobs.size()), 0, [&](int i) {
            if (stopped->load())
                return;
            const Job &job = jobs[size_t(i)];
            // The stamp is taken before the text is read: a file written in between keeps an older
            // stamp here, and CheckDisk() will find the difference.
            Result result{job.row, job.ticket, false, {}, stampOf(job.path)};
            std::unique_ptr<Patterns> patterns;
            {
                std::lock_guard guard(spareLock);
                if (!spare.empty()) {
                    patterns = std::move(spare.back());
                    spare.pop_back();
                }
            }
            // An exception must not get out here: OnThreads would throw it again in the
            // std::thread, which ends the program.
            try {
                if (!patterns)
                    patterns = std::make_unique<Patterns>(tags);
                result.count = patterns->Count(ReadDocumentText(job.path));
                result.ok = true;
            } catch (...) {
                // Shown as a document that cannot be read; opening it tells why.
            }
            if (patterns) {
                std::lock_guard guard(spareLock);
                spare.push_back(std::move(patterns));
            }
            std::lock_guard guard(lock);
            done.push_back(result);
            // One queued call collects whatever has gathered by the time it runs, so no second one
            // is posted while it is outstanding.
            if (!posted) {
                posted = true;
                QMetaObject::invokeMethod(this, &TStudyDocumentsModel::takeResults, Qt::QueuedConnection);
            }
        });
        // Set as the last step, so that count() can join the thread without a noticeable wait.
        finished->store(true);
    });
    workers.push_back(std::move(w));
}

// Results are swapped out and posted is cleared under the same lock, so a result added later posts
// a new call. The signals go out with the lock released.
void TStudyDocumentsModel::takeResults()
{
    std::vector<Result> taken;
    {
        std::lock_guard guard(lock);
        taken.swap(done);
        posted = false;
    }
    if (taken.empty())
        return;
    int low = int(rows.size()), high = -1;
    for (const Result &r : taken) {
        if (r.row >= int(rows.size()) || rows[size_t(r.row)].ticket != r.ticket)
            continue; // counted again since, or no longer in the study
        Row &row = rows[size_t(r.row)];
        row.state = r.ok ? Row::Counted : Row::Unreadable;
        row.count = r.count;
        row.stamp = r.stamp;
        --pending;
        low = std::min(low, r.row);
        high = std::max(high, r.row);
    }
    // One signal spans the lowest to the highest row updated, which may include rows in between
    // that did not change. CountsDone needs at least one accepted result, so a batch of overtaken
    // ones does not repeat it.
    if (high >= 0)
        emit dataChanged(index(low, NameColumn), index(high, CodesColumn));
    if (pending == 0 && high >= 0)
        emit CountsDone();
}

// The previous row is looked up before openPath changes, so that both the old and the new one are
// redrawn. The changed mark is cleared when another document is opened, not when just the unsaved
// state differs.
void TStudyDocumentsModel::SetOpenDocument(const QString &path, bool unsaved)
{
    const int before = byPath.value(openPath, -1);
    if (path != openPath) {
        // What the user sees now is what is on disk.
        if (const int row = byPath.value(path, -1); row >= 0)
            rows[size_t(row)].changed = false;
    }
    openPath = path;
    openUnsaved = unsaved;
    for (int row : {before, byPath.value(path, -1)})
        if (row >= 0)
            emit dataChanged(index(row, NameColumn), index(row, NameColumn));
}

bool TStudyDocumentsModel::IsCounted(int row) const { return rows[size_t(row)].state == Row::Counted; }
// row must lie within rowCount(). While a row is being recounted this still gives its previous
// count, so IsCounted() tells whether it is current.
TDocumentCount TStudyDocumentsModel::CountOf(int row) const { return rows[size_t(row)].count; }
bool TStudyDocumentsModel::ChangedOnDisk(int row) const { return rows[size_t(row)].changed; }

int TStudyDocumentsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int TStudyDocumentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !open ? 0 : FirstAttributeColumn + int(study.Attributes.size());
}

QVariant TStudyDocumentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows.size()))
        return {};
    const Row &r = rows[size_t(index.row())];
    const TStudyDocument &doc = study.Documents[index.row()];
    const int column = index.column();
    const bool isOpen = byPath.value(openPath, -1) == index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case SortRole:
        if (column == NameColumn) {
            QString name = QFileInfo(doc.Path).fileName();
            if (role == SortRole)
                return name.toLower();
            if (isOpen && openUnsaved)
                name += QStringLiteral(" *");
            if (r.changed)
                name += QStringLiteral(" (changed on disk)");
            if (r.state == Row::Unreadable)
                name += QStringLiteral(" (cannot be read)");
            return name;
        }
        if (column == SegmentsColumn || column == CodesColumn) {
            // -1 sorts documents without a count below those with 0 segments. Counts are returned
            // as numbers, so 9 sorts before 10.
            if (r.state != Row::Counted)
                return role == SortRole ? QVariant(-1) : QVariant(r.state == Row::Waiting ? QStringLiteral("\u2026") : QStringLiteral("?"));
            return column == SegmentsColumn ? r.count.Segments : r.count.Codes;
        }
        if (column - FirstAttributeColumn < study.Attributes.size())
            return doc.Value(study.Attributes[column - FirstAttributeColumn].Name);
        return {};
    case Qt::TextAlignmentRole:
        if (column == SegmentsColumn || column == CodesColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole: {
        if (column != NameColumn)
            return {};
        // Italic: outside the study's folder, or not there; bold: the open one.
        QFont font;
        font.setItalic(TStudyFile::IsOutside(doc.Path) || r.state == Row::Unreadable);
        font.setBold(isOpen);
        return font;
    }
    case Qt::ToolTipRole: {
        QStringList tip{QDir::toNativeSeparators(study.Absolute(doc.Path))};
        if (TStudyFile::IsOutside(doc.Path))
            tip << QStringLiteral("Outside the study's folder.");
        if (!doc.Origin.isEmpty())
            tip << QStringLiteral("Imported from \"%1\".").arg(QDir::toNativeSeparators(study.Absolute(doc.Origin)));
        if (isOpen && openUnsaved)
            tip << QStringLiteral("Open, with unsaved changes.");
        if (r.changed)
            tip << QStringLiteral("Changed on disk since the study was opened.");
        if (r.state == Row::Unreadable)
            tip << QStringLiteral("The document cannot be read.");
        return tip.join(u'\n');
    }
    case ValuesRole:
        if (column >= FirstAttributeColumn && column - FirstAttributeColumn < study.Attributes.size())
            return study.Attributes[column - FirstAttributeColumn].Values;
        return {};
    case PathRole:
        return study.Absolute(doc.Path);
    default:
        return {};
    }
}

QVariant TStudyDocumentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("Document");
    case SegmentsColumn:
        return QStringLiteral("Segments");
    case CodesColumn:
        return QStringLiteral("Codes");
    default:
        if (section - FirstAttributeColumn < study.Attributes.size())
            return study.Attributes[section - FirstAttributeColumn].Name;
        return {};
    }
}

Qt::ItemFlags TStudyDocumentsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() >= FirstAttributeColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

// Text equal to the stored value after trimming succeeds without a signal, so " yes " over "yes"
// is no edit. A new value that is not empty joins the attribute's list, which ValuesRole hands
// out.
bool TStudyDocumentsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() < FirstAttributeColumn ||
        index.column() - FirstAttributeColumn >= study.Attributes.size())
        return false;
    TStudyAttribute &attribute = study.Attributes[index.column() - FirstAttributeColumn];
    TStudyDocument &doc = study.Documents[index.row()];
    const QString text = value.toString().trimmed();
    if (doc.Value(attribute.Name) == text)
        return true;
    doc.SetValue(attribute.Name, text);
    if (!text.isEmpty() && !attribute.Values.contains(text))
        attribute.Values << text;
    emit dataChanged(index, index);
    emit Edited();
    return true;
}

void TStudyDocumentsFilter::SetName(const QString &part)
{
    if (part == name)
        return;
    name = part;
    invalidateFilter();
}

void TStudyDocumentsFilter::SetAttribute(const QString &a, const QString &v)
{
    if (a == attribute && v == value)
        return;
    attribute = a;
    value = v;
    invalidateFilter();
}

// Matches the name taken from PathRole, because the displayed one may carry " *" or " (changed on
// disk)". The attribute's value must be equal, including case; with either attribute or value
// empty that test is off.
bool TStudyDocumentsFilter::filterAcceptsRow(int row, const QModelIndex &parent) const
{
    const QAbstractItemModel *m = sourceModel();
    const QString path = m->index(row, 0, parent).data(TStudyDocumentsModel::PathRole).toString();
    if (!name.isEmpty() && !QFileInfo(path).fileName().contains(name, Qt::CaseInsensitive))
        return false;
    if (attribute.isEmpty() || value.isEmpty())
        return true;
    // Starts after the fixed columns, so an attribute called "Segments" is not confused with the
    // count. If no column bears the attribute's name, the row is accepted.
    for (int c = TStudyDocumentsModel::FirstAttributeColumn; c < m->columnCount(parent); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == attribute)
            return m->index(row, c, parent).data().toString() == value;
    return true;
}
