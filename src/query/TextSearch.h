#pragma once
// Text search over the text without tags, so that a phrase a tag interrupts is
// still found: every hit with its line and keyword-in-context lines, and its place
// in the coded text to jump to.
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "query/Query.h"
#include "speakers/Speakers.h"

enum class TSearchMode {
    Word,    // the text as whole words: no letter or digit joins it on either side
    Phrase,  // the text anywhere; any run of spaces or line breaks matches any other
    Pattern, // a pattern of the program's dialect
};

struct TSearchOptions {
    QString Text;
    TSearchMode Mode = TSearchMode::Phrase;
    bool IgnoreCase = true;
    int Context = 40; // characters on either side of a hit
    // When some are named: only hits wholly inside one of their turns' own text
    // (after the label), the turns found in the text without tags.
    QStringList Speakers;
    QString SpeakerPattern = DefaultSpeakerPattern;
};

struct TSearchHit {
    int Begin = 0, End = 0;          // in the text without tags
    int CodedStart = 0, CodedEnd = 0; // in the coded text: the hit, tags inside it included
    int Line = 0;                    // from 1
    QString Left, Match, Right;      // line breaks and control characters as spaces
};
using TSearchHits = std::vector<TSearchHit>;

// The dialect's pattern that a word or phrase search runs.
QString SearchPattern(const TSearchOptions &options);

// The hits in one document, in text order; with within, only hits wholly inside
// those stretches (a code's segments, a query's results). Throws ERegExpr for a
// faulty pattern.
TSearchHits SearchText(const TQueryText &document, const TSearchOptions &options,
                       const TQueryRanges *within = nullptr);

class TRegExpr;
// SearchText for many documents with the same options: the pattern is made once.
// One per thread: the pattern holds the state of its search.
class TTextSearch {
public:
    // Throws ERegExpr for a faulty pattern.
    explicit TTextSearch(const TSearchOptions &options);
    ~TTextSearch();
    TSearchHits operator()(const TQueryText &document, const TQueryRanges *within = nullptr);

private:
    TSearchOptions options;
    std::unique_ptr<TRegExpr> re; // none for an empty pattern
};

// The hits as rows: Document, Line, Left, Match, Right.
QByteArray FormatHitsCsv(const QStringList &documents, const std::vector<std::pair<int, TSearchHit>> &hits);
// A page (UTF-8) of the hits, aligned on the match, every text escaped for HTML.
QByteArray FormatHitsHtml(const QString &title, const QStringList &documents,
                          const std::vector<std::pair<int, TSearchHit>> &hits);
