#pragma once
// Queries, searches and word counts over many documents on every core, and what
// a study keeps of them: its saved queries and the documents an attribute picks.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

#include "query/Query.h"
#include "query/TextSearch.h"
#include "query/Words.h"
#include "stats/Segments.h"

struct TStudyFile;

// A query's result in one document, as the segments pane lists segments: each in
// the coded text, its code's index in the counted codes.
struct TQueryDocument {
    QString Path;
    QString Text; // coded, as read
    TSegmentList Segments;
};
struct TQueryResult {
    // Only those with results, in the given order; each keeps its results' texts and
    // contexts, as the segments pane does, not the whole document.
    std::vector<TDocumentSegments> Documents;
    QList<int> PerDocument;                // results in each given document
    QList<int> PerCode;                    // [counted code]: results of it
    int Total = 0;
};

// The results of a query in a coded text, as segments of it.
TSegmentList QuerySegments(const TQuery &query, const QString &coded, const TTagArray &codes);

// Reads every document as Open File does and runs the query in each on up to
// threads threads (0: every core). A document that cannot be read ends it with
// the EFileError naming it. progress(done, total) runs on the calling thread.
TQueryResult RunQuery(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                      const std::function<void(int, int)> &progress = {}, int threads = 0);

// The same, document by document: deliver(i, result) runs on the calling thread
// for every document in list order (one without results too), as soon as it and
// all before it are done, while the threads go on: the first results can be shown
// while the rest are searched. A document that cannot be read ends it with its
// EFileError once those before it were delivered.
void StreamQuery(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                 const std::function<void(int, TQueryDocument &&)> &deliver, int threads = 0);

// The same, each document's results kept with their contexts as the segments pane
// keeps them (KeepSegments), made on the threads: the texts are let go where they
// were read. A document without results comes with no segments.
void StreamQueryKept(const TQuery &query, const TTagArray &codes, const QStringList &paths,
                     const std::function<void(int, TDocumentSegments &&)> &deliver, int threads = 0);

// A search's hits over documents: (document index, hit) in document order.
using TSearchResult = std::vector<std::pair<int, TSearchHit>>;
// withinCode >= 0: only in that counted code's segments.
TSearchResult RunSearch(const TSearchOptions &options, const TTagArray &codes, const QStringList &paths,
                        int withinCode = -1, const std::function<void(int, int)> &progress = {},
                        int threads = 0);

// The hits of each document, delivered as StreamQuery delivers results, with the
// coded text they are in (as read; only where there are hits).
void StreamSearch(const TSearchOptions &options, const TTagArray &codes, const QStringList &paths, int withinCode,
                  const std::function<void(int, TSearchHits &&, QString &&)> &deliver, int threads = 0);

// Word counts of documents' texts without tags; withinCode >= 0: of that code's
// segments only; query: of its results only.
TWordCounts RunWordCounts(const TWordCountOptions &options, const TTagArray &codes, const QStringList &paths,
                          int withinCode = -1, const TQuery *query = nullptr, int threads = 0);

// A study's saved queries, (name, text) in order; they live in its file's
// [queries] section, a "name = text" line each.
QList<std::pair<QString, QString>> SavedQueries(const TStudyFile &study);
// Adds the query or replaces the one of that name.
void SaveQuery(TStudyFile &study, const QString &name, const QString &text);

// The study's documents (absolute paths) whose attribute has value; every
// document when attribute is empty.
QStringList DocumentsWith(const TStudyFile &study, const QString &attribute, const QString &value);
