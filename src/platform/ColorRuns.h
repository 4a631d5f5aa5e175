#pragma once
// A document's colouring as runs, what computes it, and the overlay that shows it.
#include <QObject>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Colors.h"

// One stretch of the document's colouring, in CR LF indexes of its whole text:
// a code's colour (-1: none) and whether it lies in a tag mark.
struct TColorRun {
    int start = 0;
    int length = 0;
    int color = -1;
    bool mark = false;
    int end() const { return start + length; }
    bool sameLook(const TColorRun &o) const { return color == o.color && mark == o.mark; }
    bool operator==(const TColorRun &o) const = default;
};
using TColorRuns = std::vector<TColorRun>;

// The index of the first run that ends after index (runs sorted, not overlapping).
inline size_t FirstRunAfter(const TColorRuns &runs, int index)
{
    return size_t(std::upper_bound(runs.begin(), runs.end(), index,
                                   [](int i, const TColorRun &r) { return i < r.end(); }) -
                  runs.begin());
}

// What computes a document's colouring and keeps it up to date as the text
// changes (the coding engine provides it; the editor only asks). The runs are
// kept here, so reading them is no call into the engine.
class TColorSource {
public:
    virtual ~TColorSource() = default;
    const TColorRuns &Runs() const { return runs; }
    // Colours all of text afresh.
    virtual void Scan(const QString &text) = 0;
    // text is the new whole text, in which the old [from, from + removed) became
    // [from, from + added). Returns the stretch [first, last) of the new text whose
    // colouring may have changed.
    virtual std::pair<int, int> Update(const QString &text, int from, int removed, int added) = 0;
    // Shows [from, to) in one colour at full size, whatever it holds, until the
    // text is coloured afresh: a segment coded by hand looks so until the next
    // highlighting. Returns the stretch whose colouring changed.
    virtual std::pair<int, int> Hold(int from, int to, int color)
    {
        (void)to;
        (void)color;
        return {from, from};
    }

protected:
    TColorRuns runs;
};

// The colouring laid over a document's own formats. It lives as long as the
// document (its child); whatever writes the document with its colours (the RTF
// writer, the backup) is given it.
class TColorOverlay : public QObject {
public:
    explicit TColorOverlay(QObject *document) : QObject(document) {}
    // The runs to show, or nullptr while the document shows its own formats only.
    const TColorRuns *Shown() const { return source && shown ? &source->Runs() : nullptr; }

    std::unique_ptr<TColorSource> source;
    bool shown = false;
};
