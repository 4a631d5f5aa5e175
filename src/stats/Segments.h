#pragma once
// Every coded segment of a document with its place in the text, kept up to date
// while the text changes. The segments are exactly those Statistics counts: the
// trimmed, non-empty text between a code's begin tag and the next end tag.
#include <QString>
#include <QStringView>

#include <memory>
#include <utility>
#include <vector>

#include "codelist/TagInfo.h"

struct TSegment {
    int Code = 0;        // index in the code list
    int Start = 0;       // the begin tag's first character
    int Length = 0;      // from the begin tag to the end of the end tag
    int TextStart = 0;   // the segment's text, trimmed
    int TextLength = 0;  // 0: blank, not a segment (kept only for the scan)
    int Line = 0;        // of TextStart, from 1
    int Column = 0;      // of TextStart, from 1, in UTF-16 units
    // The segment's text, a view into the text it was found in: valid while that
    // text lives unchanged (for an index: until its next update).
    QStringView Text;
    // Stays the same while an edit elsewhere only moves the segment.
    quint32 Id = 0;
};
using TSegmentList = std::vector<TSegment>;

// A short stretch of text around a segment: its sentence, or about 80 characters
// when the sentence is longer. Line breaks and control characters are spaces.
struct TSegmentContext {
    QString Text;
    int Mark = 0;       // where the segment's text lies in Text
    int MarkLength = 0;
};
// Context of the text at [start, start + length); a very long segment is cut,
// with "…" at the cut.
TSegmentContext SegmentContext(const QString &text, int start, int length);

// Where every line starts; lines end at LF (the LF of CR LF).
class TLineTable {
public:
    void Reset(const QString &text);
    // After the text's [from, oldEnd) became [from, newEnd) of text.
    void Update(const QString &text, int from, int oldEnd, int newEnd);
    // Line and column of position, both from 1.
    std::pair<int, int> LineColumn(int position) const;
    int LineCount() const { return int(starts.size()); }

private:
    std::vector<int> starts{0};
    mutable size_t hint = 0; // the line of the last answer
};

// Every segment of every code in one pass over text, ordered by place (start,
// then code). Codes whose tags form no valid pattern give none.
TSegmentList ExtractAllSegments(const QString &text, const TTagArray &tags);

class TSegmentIndex;

// The segments of one document among many, kept without the document: each
// segment's text and its context, which is all a list of them shows.
struct TDocumentSegments {
    QString Path;
    TSegmentList Segments; // their Text: views into Store
    struct Place {
        int At = 0;     // the context's text in Store
        int Length = 0;
        int Mark = 0;   // as TSegmentContext's
        int MarkLength = 0;
    };
    std::vector<Place> Contexts; // per segment
    // The contexts' texts, and the segments' where their context does not hold them
    // as written (a line break, a cut). Never changed once made, so that the views
    // stay valid however the whole is moved.
    QString Store;
    TSegmentContext Context(size_t segment) const;
};
// index: the document's text and its segments (Reset(text) or Reset(text, tags)).
TDocumentSegments KeepSegments(const QString &path, const TSegmentIndex &index);
// The same for segments found in text some other way (a query's results, hits).
TDocumentSegments KeepSegments(const QString &path, const QString &text, TSegmentList segments);

// The segments of one document, updated edit by edit: an update rescans only from
// the last segment that ends before the changed stretch until the scan meets the
// old segments again behind it, and moves those.
class TSegmentIndex {
public:
    TSegmentIndex();
    ~TSegmentIndex();
    TSegmentIndex(const TSegmentIndex &) = delete;
    TSegmentIndex &operator=(const TSegmentIndex &) = delete;

    // A whole new extraction.
    void Reset(const QString &text, const TTagArray &tags);
    // A whole new extraction of another text with the same code list: the codes'
    // searches, made once, are used again (threads that make many queue on each
    // other, as a search is compiled into executable memory).
    void Reset(const QString &text);
    // Brings the index to text, which differs from Text() in one stretch (found by
    // comparing the two). False when nothing changed but positions and lines.
    bool Update(const QString &text);

    const QString &Text() const { return text; }
    // Every segment by place: start, then code.
    const TSegmentList &Segments() const { return all; }
    int CodeCount() const;
    // Segments of a code, as Statistics counts them.
    int Count(int code) const;
    // Why a code finds nothing: its tags form no valid pattern. Empty otherwise.
    QString CodeError(int code) const;
    std::pair<int, int> LineColumn(int position) const { return lines.LineColumn(position); }
    // How the last Update went: characters rescanned in all, and codes scanned whole.
    qint64 LastRescanned() const { return rescanned; }

    struct Code;

private:
    void rebuildAll(int from);

    QString text;
    TLineTable lines;
    std::vector<std::unique_ptr<Code>> codes;
    TSegmentList all;
    quint32 nextId = 1;
    qint64 rescanned = 0;
};
