#pragma once
// The rows of the segments list: every segment of the open document, or of several
// documents, with its code, text, line, column and context; filtered by codes,
// text, speakers and memos, ordered by place, code or text.
#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "codelist/TagInfo.h"
#include "speakers/Speakers.h"
#include "stats/SegmentExport.h"
#include "stats/Segments.h"

class QCollatorSortKey;

enum class TSegmentOrder { ByPlace, ByCode, ByText };

// A document of the several-documents mode: its path and whole text (CR LF breaks).
struct TSegmentDocument {
    QString Path;
    QString Text;
};

class TSegmentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColCode, ColDocument, ColSegment, ColLine, ColColumn, ColContext, ColMemo, ColSpeaker };
    enum Role {
        CodeRole = Qt::UserRole + 1, // the code's index
        StartRole,                   // the segment's place, begin tag to end tag
        LengthRole,
        MarkRole,                    // in the context column: QPoint(mark, length)
        PathRole,                    // the document's path (several documents)
    };

    explicit TSegmentsModel(QObject *parent = nullptr);
    ~TSegmentsModel() override;

    // The open document: a whole extraction.
    void SetDocument(const QString &text, const TTagArray &tags);
    // The open document after edits. False when only places moved (the rows stay).
    bool UpdateDocument(const QString &text);
    // Several documents, each extracted here.
    void SetDocuments(const QList<TSegmentDocument> &documents, const TTagArray &tags);
    // Several documents, as they come: none at first, then each batch's rows added.
    // Only what the rows show is kept of them, not their texts.
    void BeginDocuments(const TTagArray &tags);
    void AppendDocuments(std::vector<TDocumentSegments> &&documents);
    // Several documents with rows found elsewhere (a query's results, search
    // hits) instead of their segments: rows[i] into documents[i]'s text, by place.
    void SetDocuments(const QList<TSegmentDocument> &documents, const QList<TSegmentList> &rows,
                      const TTagArray &tags);
    bool SeveralDocuments() const { return several; }

    // The memos of the open document's text, each at its CR LF place: the memo
    // column and its filter (nothing set: no memo column). Asked once per change of
    // the document, not per segment.
    struct TMemoSpan {
        int Start = 0;
        int Length = 0;
        QString Text;
    };
    using TMemoSource = std::function<QList<TMemoSpan>()>;
    void SetMemoSource(TMemoSource source);
    void SetMemoFilter(bool onlyWithMemos);
    bool HasMemoColumn() const { return bool(memoSource) && !several; }
    void SetCodeFilter(const QList<int> &codes); // empty: every code
    // The open document's speakers: a last column, shown while the document has
    // turns, with each segment's speakers (all of those whose turns it reaches
    // into), and a filter for segments of some speakers (empty: all).
    void SetSpeakerPattern(const QString &pattern);
    void SetSpeakerFilter(const QStringList &speakers);
    bool HasSpeakerColumn() const { return !several && turns->TurnCount() > 0; }
    // The speakers in the order they first speak.
    QStringList Speakers() const;
    QString SpeakersOf(const TSegment &s) const;
    void SetTextFilter(const QString &text);     // case ignored
    void SetOrder(TSegmentOrder order);
    TSegmentOrder Order() const { return order; }

    // Segments of a code in all (filters aside).
    int CodeCount(int code) const;
    // Why a code finds nothing in the open document (its tags form no valid
    // pattern), or empty.
    QString CodeError(int code) const { return several ? QString() : open.CodeError(code); }
    int TotalCount() const;
    const TTagArray &Codes() const { return tags; }

    const TSegment &SegmentAt(int row) const;
    // The row's segment's number among its code's segments in its document, from
    // 0 in text order (blank pairs are no segments).
    int NumberAt(int row) const;
    QString PathAt(int row) const;
    // The rows shown, in their order, as quotes for export.
    TQuoteList Quotes() const;
    // The row that shows a segment (by identity), or -1.
    int RowOf(int document, quint32 id) const;
    int DocumentAt(int row) const { return rows[size_t(row)].doc; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // The counts per code changed.
    void CountsChanged();

private:
    struct Row {
        int doc;
        int seg;
    };
    const TSegmentList &segmentsOf(int doc) const;
    TSegmentContext contextOf(int doc, int seg) const;
    void addRows(int fromDocument); // the rows of these documents on, filtered
    int column(int section) const; // the section's Column
    void rebuildRows();
    void countCodes();

    TTagArray tags;
    TSegmentIndex open; // the open document
    std::vector<TDocumentSegments> documents;
    bool several = false;
    std::vector<Row> rows;
    std::vector<int> counts;
    QList<int> codeFilter;
    QString textFilter;
    std::unique_ptr<TSpeakerTurns> turns = std::make_unique<TSpeakerTurns>();
    QStringList speakerFilter;
    TMemoSource memoSource;
    QList<TMemoSpan> memos; // as the source gave them at the last change
    void takeMemos() { memos = HasMemoColumn() ? memoSource() : QList<TMemoSpan>(); }
    bool memoFilter = false;
    QString memoOf(const TSegment &s) const;
    bool speakerWanted(const TSegment &s) const;
    TSegmentOrder order = TSegmentOrder::ByPlace;
    std::unordered_map<quint64, std::unique_ptr<QCollatorSortKey>> sortKeys;
};
