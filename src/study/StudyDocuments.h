#pragma once
// The documents of an open study as a table for the documents pane: each
// document's name, its number of segments and of codes used, and its attributes.
// The counts are made in the background on every core, so that a study of
// hundreds of documents opens at once and fills in; only two numbers a document
// are kept, never its text.
#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QSortFilterProxyModel>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "codelist/TagInfo.h"
#include "study/StudyFile.h"

// What one document holds of the study's codes.
struct TDocumentCount {
    int Segments = 0;
    int Codes = 0; // codes with at least one segment
};
// Counts text with the codes Statistics counts (CountedCodes). Throws ERegExpr
// when a code's tags form no valid pattern.
TDocumentCount CountDocument(const QString &text, const TTagArray &tags);

class TStudyDocumentsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { NameColumn, SegmentsColumn, CodesColumn, FirstAttributeColumn };
    // Of an attribute's column: the values offered for it (QStringList).
    static constexpr int ValuesRole = Qt::UserRole + 1;
    // Of any column: the document's absolute path.
    static constexpr int PathRole = Qt::UserRole + 2;

    explicit TStudyDocumentsModel(QObject *parent = nullptr);
    ~TStudyDocumentsModel() override;

    // A new study: the table is made anew and counted with codes.
    void SetStudy(const TStudyFile &study, const TTagArray &codes);
    void Clear();
    bool HasStudy() const { return open; }
    const TStudyFile &Study() const { return study; }
    // Changes the study's file (documents added or moved, attributes): the table
    // follows; documents whose path is new are counted.
    void ChangeStudy(const TStudyFile &changed);
    // Counts every document again (a new code list).
    void SetCodes(const TTagArray &codes);
    // Counts the documents again whose files changed since they were counted, and
    // marks them.
    void CheckDisk();
    // Counts one document again (saved, or changed on disk).
    void Recount(const QString &path);

    // The document open in the window, and whether it has unsaved changes.
    void SetOpenDocument(const QString &path, bool unsaved);

    // Whether counts are still being made, and each row's (false: not yet, or the
    // file could not be read).
    bool Counting() const { return pending > 0; }
    // Once every count is in: waits until the background threads have ended and
    // freed what they held (for measuring what the study itself holds).
    void EndWorkers();
    bool IsCounted(int row) const;
    TDocumentCount CountOf(int row) const;
    bool ChangedOnDisk(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // An attribute's cell: the value is set (a new one joins the values offered)
    // and Edited is emitted, so that the study's file can be written at once.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void Edited();
    // Every document is counted (or could not be read).
    void CountsDone();

private:
    struct Row {
        TDocumentCount count;
        enum : unsigned char { Waiting, Counted, Unreadable } state = Waiting;
        bool changed = false;
        QDateTime stamp; // the file's time when it was counted
        unsigned ticket = 0; // of the count last asked for; older results are dropped
    };
    void stopCounting();
    void count(const QList<int> &rows);
    void takeResults();
    void rebuildIndex();

    TStudyFile study;
    bool open = false;
    TTagArray codes;
    std::vector<Row> rows;
    QHash<QString, int> byPath; // absolute path, row
    QString openPath;
    bool openUnsaved = false;
    int pending = 0;
    // The background count: its results wait in done until the model takes them.
    struct Result {
        int row;
        unsigned ticket;
        bool ok;
        TDocumentCount count;
        QDateTime stamp;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers;
    std::shared_ptr<std::atomic<bool>> stop;
    std::mutex lock;
    std::vector<Result> done;
    bool posted = false;
    unsigned tickets = 0;
};

// The rows of the documents pane the user asked for: a part of the file name, and
// an attribute's value (empty: any).
class TStudyDocumentsFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetName(const QString &part);
    void SetAttribute(const QString &attribute, const QString &value);

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;

private:
    QString name, attribute, value;
};
