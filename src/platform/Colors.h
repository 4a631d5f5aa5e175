#pragma once
#include <QColor>
#include <QObject>

#include <algorithm>
#include <memory>
#include <vector>

// Colour numbers carry red in bits 0-7, green in 8-15, blue in 16-23.
inline QColor ColorFromNumber(int c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
inline int NumberFromColor(const QColor &c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Relative luminance and the contrast ratio of two colours (1 to 21), as the
// web's accessibility guidelines define them.
double Luminance(const QColor &c);
double Contrast(const QColor &a, const QColor &b);
// c in its own hue, lighter on a dark base and darker on a light one, as little
// as gives the contrast ratio with base (c itself when it has that already).
QColor ReadableOn(const QColor &c, const QColor &base, double ratio);
inline QColor ReadableGrey(const QColor &base, double ratio) { return ReadableOn(QColor(0x80, 0x80, 0x80), base, ratio); }

// The size of the shrunk tag marks, in points.
constexpr int kTagMarkPoints = 9;

// One stretch of the document's colouring, in CR LF indexes of its whole text:
// a code's colour (-1: none) and whether it lies in a tag mark.
struct TColourRun {
    int start = 0;
    int length = 0;
    int color = -1;
    bool mark = false;
    int end() const { return start + length; }
    bool sameLook(const TColourRun &o) const { return color == o.color && mark == o.mark; }
    bool operator==(const TColourRun &o) const = default;
};
using TColourRuns = std::vector<TColourRun>;

// The index of the first run that ends after index (runs sorted, not overlapping).
inline size_t FirstRunAfter(const TColourRuns &runs, int index)
{
    return size_t(std::upper_bound(runs.begin(), runs.end(), index,
                                   [](int i, const TColourRun &r) { return i < r.end(); }) -
                  runs.begin());
}

// What computes a document's colouring and keeps it up to date as the text
// changes (the coding engine provides it; the editor only asks).
class TColourSource {
public:
    virtual ~TColourSource() = default;
    virtual const TColourRuns &Runs() const = 0;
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
};

// The colouring laid over a document's own formats. It lives beside the document
// (a child named "colouring") so that whatever writes the document, the RTF writer
// included, finds it with the document.
class TColourOverlay : public QObject {
public:
    explicit TColourOverlay(QObject *document) : QObject(document) { setObjectName(QStringLiteral("colouring")); }
    static const TColourOverlay *Of(const QObject &document)
    {
        return dynamic_cast<const TColourOverlay *>(
            document.findChild<QObject *>(QStringLiteral("colouring"), Qt::FindDirectChildrenOnly));
    }
    // The runs to show, or nullptr while the document shows its own formats only.
    const TColourRuns *Shown() const { return source && shown ? &source->Runs() : nullptr; }

    std::unique_ptr<TColourSource> source;
    bool shown = false;
};
