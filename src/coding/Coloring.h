#pragma once
// The colouring of a coded document, worked out from its text and the code list
// alone: where every code's segments lie (begin tag up to the next end tag of that
// code, tags included, in the code's colour; a later code's colour wins where
// segments overlap) and where the tag marks lie ("<" up to the next ">", shown at
// 9 points). No widgets here: the editor only shows what this computes.
#include <QString>

#include <memory>
#include <utility>
#include <vector>

#include "codelist/TagInfo.h"
#include "platform/ColorRuns.h"
#include "platform/Progress.h"

// A code whose pattern the engine rejected: its index in the list and the
// engine's message. Its segments stay uncoloured.
struct TColoringError {
    int code = -1;
    QString message;
    bool operator==(const TColoringError &) const = default;
};

struct TColoring {
    TColorRuns runs; // sorted, not overlapping; stretches with no colour and no mark left out
    std::vector<TColoringError> errors;
};

// The colouring of text (CR LF line breaks, as the editor reports its text).
TColoring ComputeColoring(const QString &text, const TTagArray &tags);

// A document's colouring, kept up to date as its text changes: after an edit only
// the stretch around it is searched again, from the end of each pattern's last
// match before the edit up to where the matches agree with the old ones again.
class TColorer : public TColorSource {
public:
    // Takes its own copy of what it needs of tags.
    explicit TColorer(const TTagArray &tags);
    ~TColorer() override;

    void Scan(const QString &text) override { Scan(text, {}); }
    // progress hears of every pattern done, counting each as one pass over text.
    void Scan(const QString &text, const TProgress &progress);
    std::pair<int, int> Update(const QString &text, int from, int removed, int added) override;
    // The stretch keeps its look while text is typed inside it; an edit that takes
    // its first or last character (its tags) ends it, as a new scan does.
    std::pair<int, int> Hold(int from, int to, int color) override;
    // Codes whose pattern was rejected, in list order, each once.
    const std::vector<TColoringError> &Errors() const { return errors; }

private:
    struct Pattern;
    std::vector<std::unique_ptr<Pattern>> patterns; // the codes in list order, then the tag marks
    std::vector<TColoringError> errors;
    struct Held {
        int from, to, color;
    };
    std::vector<Held> held; // sorted, not overlapping
    void search(Pattern &p, const QString &text, int start, int stopAfter, int delta, size_t oldFrom,
                std::vector<std::pair<int, int>> &found, size_t &rejoin);
    void fail(Pattern &p, const QString &message);
    TColorRuns flatten(int from, int to) const;
    void splice(int lo, int hi, int delta);
    template <typename T>
    TColorRuns paint(int from, int to) const;
};

// The runs as lines of readable text (position, length, colour, mark and the text
// they cover), then the errors: what the reference files hold.
QString DescribeColoring(const QString &text, const TColoring &coloring);
