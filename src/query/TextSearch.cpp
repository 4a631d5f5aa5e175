/*
 * Finds text in a document stripped of tags and reports each hit both there and in the coded text,
 * then writes hit lists out as CSV or HTML. The options become one compiled pattern, which runs
 * over the whole text, and each match must pass the tests for word edges, allowed stretches and
 * speakers before it is kept. The pattern object carries the search state from match to match, so
 * a searcher serves one document at a time.
 */
#include "query/TextSearch.h"

#include <algorithm>

#include "patterns/RegExpr.h"
#include "stats/Csv.h"

namespace {

// Tells whether a neighbouring character would make a hit part of a longer word. Marks count, so
// "cafe" followed by a combining accent is no whole word.
bool joins(QChar c)
{
    // Letters of scripts written without spaces stand alone: a search for a Chinese
    // word finds it between other characters.
    const auto script = c.script();
    if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
        return false;
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

bool cjk(QChar c)
{
    const auto script = c.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

// Replaces one for one, so the length stays the same and a hit with its context fits on one row.
QString flat(QStringView s)
{
    QString out = s.toString();
    for (QChar &c : out)
        if (c.unicode() < 32)
            c = u' ';
    return out;
}

} // namespace

QString SearchPattern(const TSearchOptions &o)
{
    if (o.Mode == TSearchMode::Pattern)
        return o.Text;
    // Spaces are held back until the next visible character, so a run of them gives a single \s+,
    // and ASCII punctuation is escaped to stand for itself: "New  York?" becomes New\s+York\?.
    QString out;
    bool space = false;
    for (QChar c : o.Text.trimmed()) {
        if (c.isSpace()) {
            space = true;
            continue;
        }
        if (space)
            out += QStringLiteral("\\s+");
        space = false;
        if (c.unicode() < 128 && !c.isLetterOrNumber())
            out += u'\\';
        out += c;
    }
    return out;
}

TSearchHits SearchText(const TQueryText &document, const TSearchOptions &options, const TQueryRanges *within)
{
    return TTextSearch(options)(document, within);
}

TTextSearch::TTextSearch(const TSearchOptions &options) : options(options)
{
    // An empty text, or in word and phrase mode one of spaces alone, leaves re unset, and the
    // search then returns no hits.
    if (const QString pattern = SearchPattern(options); !pattern.isEmpty())
        re = std::make_unique<TRegExpr>(pattern, options.IgnoreCase);
}

TTextSearch::~TTextSearch() = default;

TSearchHits TTextSearch::operator()(const TQueryText &document, const TQueryRanges *within)
{
    TSearchHits hits;
    if (!re)
        return hits;
    const QString &text = document.Text();
    const TUncodedText &uncoded = document.Uncoded();
    // Merging lets a hit run across two overlapping or touching segments, and gives the ordered,
    // disjoint stretches that the binary search below needs.
    const TQueryRanges cov = within ? Coverage(*within) : TQueryRanges();
    TRanges turns;
    if (!options.Speakers.isEmpty()) {
        TSpeakerTurns found(options.SpeakerPattern);
        found.Scan(text);
        turns = found.TextOf(options.Speakers);
        if (turns.empty())
            return hits;
    }
    int line = 1;
    qsizetype counted = 0;
    bool found = re->Exec(text);
    for (; found; found = re->ExecNext()) {
        const int b = re->MatchPos(0), e = b + re->MatchLen(0);
        // An empty match has no last character, which the coded end below is worked out from.
        if (e == b)
            continue;
        if (options.Mode == TSearchMode::Word) {
            // "art" in "start" fails because the t before it joins. A hit that itself begins or
            // ends with a Chinese or Japanese character passes at that edge whatever its neighbour
            // is.
            const bool atStart = b == 0 || !joins(text[b - 1]) || cjk(text[b]);
            const bool atEnd = e == text.size() || !joins(text[e]) || cjk(text[e - 1]);
            if (!atStart || !atEnd)
                continue;
        }
        if (within) {
            // Finds the first stretch ending after b, the only one that can hold the hit. With [0,
            // 5) and [8, 20), a hit [9, 12) is kept, while [4, 9) runs out of the first and [5, 7)
            // starts before the second.
            const auto it = std::upper_bound(cov.begin(), cov.end(), b,
                                             [](int x, const TQueryRange &r) { return x < r.End; });
            if (it == cov.end() || it->Begin > b || it->End < e)
                continue;
        }
        if (!options.Speakers.isEmpty() && !InsideRanges(turns, b, e))
            continue;
        // Hits come in text order, so counting goes on from the last kept hit and reads no
        // character twice.
        for (; counted < b; ++counted)
            if (text[counted] == u'\n')
                ++line;
        TSearchHit h;
        h.Begin = b;
        h.End = e;
        h.CodedStart = uncoded.SourceOf(b);
        // Taken from the last character rather than from e, so that tags right after the hit stay
        // outside it.
        h.CodedEnd = uncoded.SourceOf(e - 1) + 1;
        h.Line = line;
        const int from = std::max(0, b - options.Context);
        h.Left = flat(QStringView(text).mid(from, b - from));
        h.Match = flat(QStringView(text).mid(b, e - b));
        h.Right = flat(QStringView(text).mid(e, std::min<qsizetype>(options.Context, text.size() - e)));
        hits.push_back(std::move(h));
    }
    re->Forget();
    return hits;
}

QByteArray FormatHitsCsv(const QStringList &documents, const std::vector<std::pair<int, TSearchHit>> &hits)
{
    QString out;
    AppendCsvRow(out, {QStringLiteral("Document"), QStringLiteral("Line"), QStringLiteral("Left"),
                       QStringLiteral("Match"), QStringLiteral("Right")});
    for (const auto &[doc, h] : hits)
        AppendCsvRow(out, {documents.value(doc), QString::number(h.Line), h.Left, h.Match, h.Right}, {1});
    return CsvBytes(out);
}

QByteArray FormatHitsHtml(const QString &title, const QStringList &documents,
                          const std::vector<std::pair<int, TSearchHit>> &hits)
{
    // One arg call with all the texts fills the places in a single pass, so a "%2" inside the
    // title is not taken for a place. The rows below rely on the same.
    QString out = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                 "<style>td.l{text-align:right;white-space:pre}td.r{white-space:pre}"
                                 "td.m{font-weight:bold;text-align:center}</style></head><body>\n"
                                 "<h1>%1</h1>\n<p>%2 hits</p>\n<table>\n")
                      .arg(title.toHtmlEscaped(), QString::number(hits.size()));
    for (const auto &[doc, h] : hits)
        out += QStringLiteral("<tr><td>%1</td><td>%2</td><td class=\"l\">%3</td><td class=\"m\">%4</td>"
                              "<td class=\"r\">%5</td></tr>\n")
                   .arg(documents.value(doc).toHtmlEscaped(), QString::number(h.Line), h.Left.toHtmlEscaped(),
                        h.Match.toHtmlEscaped(), h.Right.toHtmlEscaped());
    out += QStringLiteral("</table>\n</body></html>\n");
    return out.toUtf8();
}
