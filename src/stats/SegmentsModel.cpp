/*
 * Holds the rows of a table as pairs of document number and segment number, so that segments are
 * looked up in their lists rather than copied. The lists come from one index that follows the open
 * document, or from a vector of kept documents, and the flag for several documents decides which
 * is read. A change of text, filter or order builds the pairs anew inside a model reset; only
 * batches appended by place are inserted as rows. Counts per code ignore the filters and are
 * announced by a signal of their own. Pairs are bare positions, so they must be rebuilt whenever a
 * segment list gains or loses entries.
 */
#include "stats/SegmentsModel.h"

#include <QFileInfo>
#include <QPoint>
#include <QSet>

#include <algorithm>
#include <numeric>

#include "platform/CodePage.h"
#include "platform/Collation.h"
#include "platform/Colors.h"

namespace {

const TCollation &textOrder()
{
    // Built at the first sort by text and then shared by all models.
    static const TCollation collation(true);
    return collation;
}

} // namespace


TSegmentsModel::TSegmentsModel(QObject *parent) : QAbstractTableModel(parent) {}
TSegmentsModel::~TSegmentsModel() = default;

// The mode is set before takeMemos and rebuildRows, as both ask it where to look. The sort keys go
// too: they are found by document number and segment id, and document 0 now means another text.
// Counting waits until the reset has ended, so that whoever hears CountsChanged finds the new rows
// in place.
void TSegmentsModel::SetDocument(const QString &text, const TTagArray &codes)
{
    beginResetModel();
    tags = codes;
    several = false;
    documents.clear();
    sortKeys.clear();
    open.Reset(text, tags);
    turns->Scan(text);
    takeMemos();
    rebuildRows();
    endResetModel();
    countCodes();
}

// The new object knows no text yet, so it scans the open one at once. A reset is needed even with
// no speaker filter, since the speaker column may come or go.
void TSegmentsModel::SetSpeakerPattern(const QString &pattern)
{
    beginResetModel();
    turns = std::make_unique<TSpeakerTurns>(pattern);
    turns->Scan(several ? QString() : open.Text());
    rebuildRows();
    endResetModel();
    countCodes();
}

void TSegmentsModel::SetSpeakerFilter(const QStringList &speakers)
{
    // A reset makes views drop their selection and scroll place, so an unchanged filter is left
    // alone.
    if (speakers == speakerFilter)
        return;
    beginResetModel();
    speakerFilter = speakers;
    rebuildRows();
    endResetModel();
}

// The set only makes the check for repeats fast; the list keeps the order in which the labels
// come.
QStringList TSegmentsModel::Speakers() const
{
    QStringList names;
    QSet<QString> seen;
    for (const TSpeakerLabel &l : turns->Labels())
        if (!seen.contains(l.Name)) {
            seen.insert(l.Name);
            names << l.Name;
        }
    return names;
}

// Turns are held for the open document alone, so places in several documents would have nothing to
// be compared with.
QString TSegmentsModel::SpeakersOf(const TSegment &s) const
{
    return several ? QString() : turns->SpeakersIn(s.TextStart, s.TextStart + s.TextLength).join(QLatin1String(", "));
}

// Memos and turns are brought up to date first, because the filters in rebuildRows read both. When
// no segment, memo or speaker calls for new rows, the old pairs still point at the right segments
// and views keep their selection.
bool TSegmentsModel::UpdateDocument(const QString &text)
{
    if (several)
        return false;
    // A memo may have come or gone with no change of the text.
    const QList<TMemoSpan> before = memos;
    takeMemos();
    const bool memosChanged = memoFilter && memos.size() != before.size();
    // A label edited changes the speakers of the segments after it.
    const bool hadSpeakers = HasSpeakerColumn();
    turns->Follow(text);
    // With a speaker filter set, any edit rebuilds the rows. Without one, only the column's coming
    // or going matters, as that changes the column count.
    const bool speakersChanged = !speakerFilter.isEmpty() || hadSpeakers != HasSpeakerColumn();
    // Update stands first in the condition so that it runs whatever the other two say.
    if (!open.Update(text) && !memosChanged && !speakersChanged) {
        // Lines and columns may have moved, so all cells are announced as changed. With no rows
        // the last index would be row -1.
        if (!rows.empty())
            emit dataChanged(createIndex(0, 0), createIndex(int(rows.size()) - 1, columnCount() - 1));
        return false;
    }
    beginResetModel();
    rebuildRows();
    endResetModel();
    countCodes();
    return true;
}

// One index serves all documents in turn, so KeepSegments must take out what is needed before the
// next Reset ends the life of the text views. The model keeps its old content until every document
// is extracted.
void TSegmentsModel::SetDocuments(const QList<TSegmentDocument> &docs, const TTagArray &codes)
{
    std::vector<TDocumentSegments> kept;
    TSegmentIndex index;
    for (const TSegmentDocument &d : docs) {
        index.Reset(d.Text, codes);
        kept.push_back(KeepSegments(d.Path, index));
    }
    BeginDocuments(codes);
    AppendDocuments(std::move(kept));
}

void TSegmentsModel::SetDocuments(const QList<TSegmentDocument> &docs, const QList<TSegmentList> &found,
                                  const TTagArray &codes)
{
    std::vector<TDocumentSegments> kept;
    // value(i) gives an empty list when found is shorter than docs; such a document keeps its
    // number but has no rows.
    for (qsizetype i = 0; i < docs.size(); ++i)
        kept.push_back(KeepSegments(docs[i].Path, docs[i].Text, found.value(i)));
    BeginDocuments(codes);
    AppendDocuments(std::move(kept));
}

// Empties the index and the turns of the open document as well, so its text is not held while
// several documents are shown.
void TSegmentsModel::BeginDocuments(const TTagArray &codes)
{
    beginResetModel();
    tags = codes;
    several = true;
    sortKeys.clear();
    open.Reset(QString(), TTagArray());
    turns->Scan(QString());
    documents.clear();
    rebuildRows();
    endResetModel();
    countCodes();
}

// Needs BeginDocuments before it, which sets the mode in which addRows reads these documents.
void TSegmentsModel::AppendDocuments(std::vector<TDocumentSegments> &&docs)
{
    const int first = int(documents.size());
    for (TDocumentSegments &d : docs)
        documents.push_back(std::move(d));
    if (order == TSegmentOrder::ByPlace) {
        // By place the new rows come after all others: they are only added.
        const size_t before = rows.size();
        addRows(first);
        // When the filters let nothing through there is no range to announce. Otherwise the new
        // rows are taken out again, since views must still see the old count when beginInsertRows
        // is called: with 10 rows before and 3 added, it announces rows 10 to 12.
        if (rows.size() > before) {
            std::vector<Row> added(rows.begin() + qsizetype(before), rows.end());
            rows.resize(before);
            beginInsertRows({}, int(before), int(before + added.size()) - 1);
            rows.insert(rows.end(), added.begin(), added.end());
            endInsertRows();
        }
    } else {
        // By code or text, new rows may land between old ones, so everything is sorted again.
        beginResetModel();
        rebuildRows();
        endResetModel();
    }
    // Only the new documents are counted, on top of the earlier batches. Code serves as an index
    // into counts, so the segments must come from the same code list that BeginDocuments was
    // given.
    counts.resize(size_t(tags.size()), 0);
    for (size_t d = size_t(first); d < documents.size(); ++d)
        for (const TSegment &seg : documents[d].Segments)
            ++counts[size_t(seg.Code)];
    emit CountsChanged();
}

void TSegmentsModel::SetCodeFilter(const QList<int> &codes)
{
    beginResetModel();
    codeFilter = codes;
    rebuildRows();
    endResetModel();
}

void TSegmentsModel::SetTextFilter(const QString &text)
{
    if (text == textFilter)
        return;
    beginResetModel();
    textFilter = text;
    rebuildRows();
    endResetModel();
}

void TSegmentsModel::SetOrder(TSegmentOrder o)
{
    if (o == order)
        return;
    beginResetModel();
    order = o;
    rebuildRows();
    endResetModel();
}

// The open document is number 0, and doc is not looked at for it. The reference holds only until
// the list next changes.
const TSegmentList &TSegmentsModel::segmentsOf(int doc) const
{
    return several ? documents[size_t(doc)].Segments : open.Segments();
}

// For the open document the context is cut from the text at each call; for kept documents it was
// stored beforehand.
TSegmentContext TSegmentsModel::contextOf(int doc, int seg) const
{
    if (several)
        return documents[size_t(doc)].Context(size_t(seg));
    const TSegment &s = open.Segments()[size_t(seg)];
    return SegmentContext(open.Text(), s.TextStart, s.TextLength);
}

// The memo column depends on whether a source is set, so the column count may change here.
void TSegmentsModel::SetMemoSource(TMemoSource source)
{
    beginResetModel();
    memoSource = std::move(source);
    takeMemos();
    rebuildRows();
    endResetModel();
}

void TSegmentsModel::SetMemoFilter(bool onlyWithMemos)
{
    if (memoFilter == onlyWithMemos)
        return;
    beginResetModel();
    memoFilter = onlyWithMemos;
    rebuildRows();
    endResetModel();
}

// A memo belongs to a segment when the two stretches overlap, ends excluded. For segment text at
// 10 with length 10, a memo at 5 with length 6 counts (it ends at 11), while one starting at 20
// does not.
QString TSegmentsModel::memoOf(const TSegment &s) const
{
    QStringList texts;
    for (const TMemoSpan &m : memos)
        if (m.Start < s.TextStart + s.TextLength && s.TextStart < m.Start + m.Length)
            texts << m.Text;
    return texts.join(QLatin1String("; "));
}

// One wanted speaker among the segment's speakers is enough. With several documents the filter
// lets every segment pass.
bool TSegmentsModel::speakerWanted(const TSegment &s) const
{
    if (speakerFilter.isEmpty() || several)
        return true;
    for (const QString &name : turns->SpeakersIn(s.TextStart, s.TextStart + s.TextLength))
        if (speakerFilter.contains(name))
            return true;
    return false;
}

// Only appends, in document order and then list order; a caller that wants a fresh list clears
// rows first.
void TSegmentsModel::addRows(int fromDocument)
{
    // One flag per code, all set when the filter is empty. With 4 codes and the filter {2} the
    // flags are 0, 0, 1, 0; numbers outside the code list are passed over.
    std::vector<char> wanted(size_t(tags.size()), codeFilter.isEmpty());
    for (int c : codeFilter)
        if (c >= 0 && c < int(wanted.size()))
            wanted[size_t(c)] = 1;
    const int docs = several ? int(documents.size()) : 1;
    for (int d = fromDocument; d < docs; ++d) {
        const TSegmentList &segs = segmentsOf(d);
        for (int i = 0; i < int(segs.size()); ++i) {
            const TSegment &s = segs[size_t(i)];
            // The tests run from cheap to costly: the memo and speaker lookups are reached only by
            // segments that passed code and text.
            if (s.Code < int(wanted.size()) && wanted[size_t(s.Code)]
                && (textFilter.isEmpty() || s.Text.contains(textFilter, Qt::CaseInsensitive))
                && (!memoFilter || !memoOf(s).isEmpty()) && speakerWanted(s))
                rows.push_back({d, i});
        }
    }
}

// Callers wrap this in beginResetModel and endResetModel. By place no sort is needed, as addRows
// already delivers that order.
void TSegmentsModel::rebuildRows()
{
    rows.clear();
    addRows(0);
    if (order == TSegmentOrder::ByCode) {
        // The sort is stable, so segments of one code stay in document order and by place.
        std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
            return segmentsOf(a.doc)[size_t(a.seg)].Code < segmentsOf(b.doc)[size_t(b.seg)].Code;
        });
    } else if (order == TSegmentOrder::ByText) {
        // Sort keys are made once per segment and kept while it lives.
        std::vector<const QCollatorSortKey *> keys(rows.size());
        for (size_t r = 0; r < rows.size(); ++r) {
            const TSegment &s = segmentsOf(rows[r].doc)[size_t(rows[r].seg)];
            // Document number in the upper 32 bits, segment id in the lower: document 1 with id 5
            // gives 4294967301. An id outlasts edits elsewhere, so after an edit only new segments
            // need a key.
            auto &key = sortKeys[(quint64(rows[r].doc) << 32) | s.Id];
            if (!key)
                key = std::make_unique<QCollatorSortKey>(textOrder().SortKey(s.Text.toString()));
            // The plain pointer stays good while the map grows, because the key itself is a
            // separate object owned by the map.
            keys[r] = key.get();
        }
        std::vector<int> perm(rows.size());
        std::iota(perm.begin(), perm.end(), 0);
        // Positions are sorted instead of rows, since keys[i] belongs to the row that stood at i
        // before sorting. Texts c, a, b give the positions 1, 2, 0.
        std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return keys[a]->compare(*keys[b]) < 0; });
        std::vector<Row> sorted;
        sorted.reserve(rows.size());
        for (int p : perm)
            sorted.push_back(rows[size_t(p)]);
        rows = std::move(sorted);
    }
}

void TSegmentsModel::countCodes()
{
    counts.assign(size_t(tags.size()), 0);
    if (!several) {
        for (int c = 0; c < int(tags.size()); ++c)
            counts[size_t(c)] = open.Count(c);
    } else {
        for (const TDocumentSegments &d : documents)
            for (const TSegment &s : d.Segments)
                ++counts[size_t(s.Code)];
    }
    emit CountsChanged();
}

// A code outside the list counts 0, as does every code before the first count.
int TSegmentsModel::CodeCount(int code) const
{
    return code >= 0 && code < int(counts.size()) ? counts[size_t(code)] : 0;
}

int TSegmentsModel::TotalCount() const { return std::accumulate(counts.begin(), counts.end(), 0); }

// row must be a shown row; it is not checked. Do not keep the reference across a change of the
// model.
const TSegment &TSegmentsModel::SegmentAt(int row) const
{
    const Row &r = rows[size_t(row)];
    return segmentsOf(r.doc)[size_t(r.seg)];
}

// Goes through the document's whole list, not the rows, so filters and order do not alter the
// number. The third segment of a code gets 2. Each call walks the full list.
int TSegmentsModel::NumberAt(int row) const
{
    const TSegment &at = SegmentAt(row);
    int n = 0;
    for (const TSegment &s : segmentsOf(rows[size_t(row)].doc))
        n += s.Code == at.Code && s.TextLength > 0 && s.Start < at.Start;
    return n;
}

QString TSegmentsModel::PathAt(int row) const
{
    return several ? documents[size_t(rows[size_t(row)].doc)].Path : QString();
}

// Texts are copied out of their views, so the quotes outlive later changes of the model.
TQuoteList TSegmentsModel::Quotes() const
{
    TQuoteList quotes;
    quotes.reserve(qsizetype(rows.size()));
    for (const Row &r : rows)
    {
        const TSegment &s = segmentsOf(r.doc)[size_t(r.seg)];
        quotes.append({s.Code, several ? documents[size_t(r.doc)].Path : QString(), s.Line, s.Column,
                       s.Text.toString(), contextOf(r.doc, r.seg), memoOf(s)});
    }
    return quotes;
}

// Both parts are compared, as an id tells segments apart only within one document. A segment that
// the filters hide gives -1.
int TSegmentsModel::RowOf(int document, quint32 id) const
{
    for (size_t r = 0; r < rows.size(); ++r)
        if (rows[r].doc == document && segmentsOf(rows[r].doc)[size_t(rows[r].seg)].Id == id)
            return int(r);
    return -1;
}

int TSegmentsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows.size()); }

// An open document has 5 columns, or 7 with both speakers and memos; several documents have 6. A
// valid parent gives 0, as table cells have no children.
int TSegmentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (several ? 6 : 5) + (HasMemoColumn() ? 1 : 0) + (HasSpeakerColumn() ? 1 : 0);
}

// For an open document with speakers and memos, section 5 is the speaker. Section 6 first drops to
// 5 and then, for the absent document column, rises to 6, which is ColMemo. Section 1 becomes 2,
// ColSegment.
int TSegmentsModel::column(int section) const
{
    // The speaker column stands after the context, before any memo column.
    if (HasSpeakerColumn()) {
        const int speaker = several ? 6 : 5;
        if (section == speaker)
            return ColSpeaker;
        if (section > speaker)
            --section;
    }
    // Without several documents there is no document column.
    return several || section < ColDocument ? section : section + 1;
}

QVariant TSegmentsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (column(section)) {
    case ColCode: return QStringLiteral("Code");
    case ColDocument: return QStringLiteral("Document");
    case ColSegment: return QStringLiteral("Segment");
    case ColLine: return QStringLiteral("Line");
    case ColColumn: return QStringLiteral("Column");
    case ColContext: return QStringLiteral("Context");
    case ColMemo: return QStringLiteral("Memo");
    case ColSpeaker: return QStringLiteral("Speaker");
    }
    return {};
}

QVariant TSegmentsModel::data(const QModelIndex &mi, int role) const
{
    if (!mi.isValid() || mi.row() >= int(rows.size()))
        return {};
    const Row &r = rows[size_t(mi.row())];
    const TSegmentList &segs = segmentsOf(r.doc);
    // UpdateDocument changes the segments before it announces the reset, so a view asking in
    // between may hold a row beyond a list that has shrunk.
    if (r.seg >= int(segs.size()))
        return {};
    const TSegment &s = segs[size_t(r.seg)];
    // These roles answer for the whole row, whichever column is asked.
    switch (role) {
    case CodeRole: return s.Code;
    case StartRole: return s.Start;
    case LengthRole: return s.Length;
    case PathRole: return several ? documents[size_t(r.doc)].Path : QString();
    default: break;
    }
    const int col = column(mi.column());
    if (role == Qt::DecorationRole && col == ColCode && s.Code < tags.size())
        return ColorSwatch(tags[s.Code].Color);
    if (role == Qt::TextAlignmentRole && (col == ColLine || col == ColColumn))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == MarkRole && col == ColContext) {
        // Taken from the same context that the display role returns, so the mark fits the text
        // shown.
        const TSegmentContext c = contextOf(r.doc, r.seg);
        return QPoint(c.Mark, c.MarkLength);
    }
    if (role == Qt::AccessibleTextRole && col == ColContext) {
        // Read aloud without the codes' tags, which a listener cannot tell from words.
        QString t = contextOf(r.doc, r.seg).Text;
        for (const TTagInfo &tag : tags)
            for (const QByteArray &mark : {tag.BeginTag, tag.EndTag})
                if (!mark.isEmpty() && !IsSeparator(tag))
                    t.remove(FromAnsi(mark));
        return t.simplified();
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    switch (col) {
    case ColCode: return s.Code < tags.size() ? FromAnsi(tags[s.Code].Name) : QString();
    case ColDocument:
        return role == Qt::ToolTipRole ? documents[size_t(r.doc)].Path
                                       : QFileInfo(documents[size_t(r.doc)].Path).fileName();
    case ColSegment: {
        // One line of it in the list, the whole text as tooltip.
        if (role == Qt::ToolTipRole)
            return s.Text.toString();
        QString t = s.Text.left(160).toString(); // more than a column shows; shaping costs
        // Each control character becomes one space, so a line break cannot split the row.
        for (QChar &ch : t)
            if (ch.unicode() < 32)
                ch = u' ';
        return t;
    }
    case ColLine: return s.Line;
    case ColColumn: return s.Column;
    case ColContext: return contextOf(r.doc, r.seg).Text;
    case ColMemo: return memoOf(s);
    case ColSpeaker: return SpeakersOf(s);
    }
    return {};
}
