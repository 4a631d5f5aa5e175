#pragma once
// Counting over a whole study: every document counted as Statistics counts one,
// totals per code, a code x document table, the distinct segments over all
// documents and which codes' segments overlap.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "codelist/TagInfo.h"
#include "stats/Segments.h"

#include <vector>


// One match of a code's segment pattern, as ExtractSegments finds it: the whole
// match (tags included) and the text between the tags, as [begin, end) indexes.
struct TSegmentMatch {
    int Begin = 0;
    int End = 0;
    int InnerBegin = 0;
    int InnerEnd = 0;
};
// Throws ERegExpr when the tags form no valid pattern.
QList<TSegmentMatch> FindSegments(const QString &text, const TTagInfo &tag);
class TRegExpr;
// The same with the code's pattern already made (SegmentPattern), to be used for
// many texts.
QList<TSegmentMatch> FindSegments(const QString &text, TRegExpr &pattern);
// The same, each segment handed to found as it is met, in text order.
void ForEachSegment(const QString &text, TRegExpr &pattern, const std::function<void(const TSegmentMatch &)> &found);

struct TStudySegment {
    QString Text;
    int Count = 0;     // over all documents
    int Documents = 0; // documents it occurs in
};

struct TStudyCode {
    QByteArray Name;
    QByteArray TagText; // BeginTag + "..." + EndTag
    QByteArray ColorHex;
    QList<int> PerDocument;        // segments in each document, in document order
    int SegmentCount = 0;          // over all documents
    int DocumentCount = 0;         // documents with at least one segment
    QList<TStudySegment> Segments; // distinct, most frequent first
    // With the codes below it in the tree (TreeTotals), in each document and summed.
    QList<int> TreePerDocument;
    int TreeCount = 0;
};

struct TStudy {
    QStringList Documents;   // as given, in order
    QList<TStudyCode> Codes; // the counted codes, in code-list order
    bool Tree = false;       // some code lies under another
    // CoOccurrence[a][b], a != b: how many segments of code a share at least one
    // character of the document with a segment of code b (overlap, contain or lie
    // inside it). CoOccurrence[a][a] is 0.
    QList<QList<int>> CoOccurrence;
    // With an attributes table (AttachAttributes): the attributes' names and, per
    // document, its value of each.
    QStringList AttributeNames;
    QList<QStringList> DocumentAttributes;
    // With a study whose speakers have attributes (AttachSpeakerAttributes): per
    // speaker attribute and value, per code (as Codes), the segments and characters
    // in the turns of the speakers with that value.
    struct TSpeakerAttributeCount {
        QString Attribute;
        QString Value; // empty: the speakers without a value
        QList<int> Segments;
        QList<qint64> Characters;
    };
    QList<TSpeakerAttributeCount> SpeakerAttributes;
};

// Takes the documents one at a time, so that only one text is held at once; of
// each document only its segments are kept.
class TStudyCounter {
public:
    explicit TStudyCounter(const TTagArray &tags);
    ~TStudyCounter();
    TStudyCounter(const TStudyCounter &) = delete;
    TStudyCounter &operator=(const TStudyCounter &) = delete;

    // Throws ERegExpr when a code's tags form no valid pattern.
    void AddDocument(const QString &name, const QString &text);
    TStudy Result() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend TStudy CountStudy(const TTagArray &, const QStringList &, const std::function<void(int, int)> &, int);
};

// Reads every document as Open File does (ReadDocumentText) and counts it, on
// several threads; the result is the same as TStudyCounter's over the documents
// in order. A document that cannot be read ends the count with an EFileError
// naming it (the first such in the list). progress(done, total) is called on the
// calling thread as documents are done. threads: how many at most, 0 for one per
// core.
TStudy CountStudy(const TTagArray &tags, const QStringList &paths,
                  const std::function<void(int, int)> &progress = {}, int threads = 0);
// Runs work(i) for every i in [0, count) on up to threads threads (0: one per
// core), taking the indexes in order; the calling thread waits. What work throws
// is thrown here once all are done: that of the lowest i, as one thread going
// through them in order would have met first.
void OnThreads(int count, int threads, const std::function<void(int)> &work);
// Runs work(worker, i) for every i in [0, count) on up to threads threads (0: one
// per core; worker: the thread's number from 0, for what each thread keeps) while
// the calling thread hands on what is done: delivered(from, to) runs there for
// [from, to) as soon as those and all before them are done, in order, while the
// threads go on. What work throws for some i ends it, thrown once those before i
// were delivered.
void OnThreadsInOrder(int count, int threads, const std::function<void(int, int)> &work,
                      const std::function<void(int, int)> &delivered);
// How many threads OnThreadsInOrder runs for count items.
int ThreadsFor(int count, int threads);
// Every document read as Open File reads it (ReadDocumentText), on several
// threads; a document that cannot be read ends it with its EFileError (the first
// such in the list).
QStringList ReadDocumentTexts(const QStringList &paths, int threads = 0);

// Every document read as Open File reads it and its segments kept (KeepSegments),
// on several threads. deliver gets the documents that are done, in list order, on
// the calling thread, as soon as they and all before them are: the first rows can
// be shown while the rest are read, and the threads go on while deliver works. A
// document that cannot be read ends it with its EFileError once those before it
// were delivered. threads: how many at most, 0 for one per core.
void KeepSegmentsOf(const QStringList &paths, const TTagArray &tags,
                    const std::function<void(std::vector<TDocumentSegments> &&)> &deliver, int threads = 0);
