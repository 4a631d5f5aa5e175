#include "coding/AutoCode.h"

#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "editor/RichEdit.h"
#include "platform/Strings.h"

namespace {

void wrapMatchesInto(QString &out, const QString &text, const QString &beginTag, const QString &endTag,
                     const QString &pattern, bool caseSensitive, std::vector<TRegExpr::TReplacement> *places,
                     const TRanges *within)
{
    TRegExpr re(pattern, !caseSensitive);
    const QString templ = beginTag + QStringLiteral("$0") + endTag;
    if (!within)
        re.ReplaceAll(text, templ, out, places);
    else
        re.ReplaceAll(text, templ, out, places,
                      [within](qsizetype from, qsizetype to) { return InsideRanges(*within, int(from), int(to)); });
}

} // namespace

QString WrapMatches(const QString &text, const QString &beginTag, const QString &endTag, const QString &pattern,
                    bool caseSensitive, std::vector<TRegExpr::TReplacement> *places, const TRanges *within)
{
    QString out;
    wrapMatchesInto(out, text, beginTag, endTag, pattern, caseSensitive, places, within);
    return out;
}

int CountMatches(const QString &pattern, bool caseSensitive, const QString &text, QString *error)
{
    try {
        TRegExpr re(pattern, !caseSensitive);
        int n = 0;
        if (re.Exec(text))
            do
                ++n;
            while (re.ExecNext());
        return n;
    } catch (const ERegExpr &e) {
        if (error)
            *error = e.message();
        return -1;
    }
}

namespace {

// Where each character of before stands in after, which is before with text
// inserted: matched in order. A character taken away maps to where the next one
// stands. One entry more for the end. For line breaks made CR LF, where only CRs
// and LFs are inserted (and separators taken away), this is exact.
std::vector<int> followInsertions(const QString &before, const QString &after)
{
    std::vector<int> at(size_t(before.size()) + 1);
    qsizetype j = 0;
    // A character not found within a stretch was taken away, which also keeps the
    // walk linear.
    constexpr qsizetype reach = 1 << 16;
    for (qsizetype i = 0; i < before.size(); ++i) {
        qsizetype k = j;
        while (k < after.size() && k - j < reach && after[k] != before[i])
            ++k;
        const bool found = k < after.size() && after[k] == before[i];
        if (found)
            j = k;
        at[size_t(i)] = int(std::min(j, after.size()));
        if (found)
            ++j;
    }
    at[size_t(before.size())] = int(after.size());
    return at;
}

// Moves every position in moved (rising, in the text the places were found in) to
// where its character went: between matches by what the replacements before it
// added; inside a match into the copy of its text, or to its replacement's start
// when the template does not copy it.
void follow(std::vector<int> &moved, const std::vector<TRegExpr::TReplacement> &places)
{
    size_t k = 0;
    qsizetype shift = 0;
    for (int &p : moved) {
        while (k < places.size() && places[k].to <= p) {
            shift = places[k].end - places[k].to;
            ++k;
        }
        if (k < places.size() && places[k].from <= p) {
            const TRegExpr::TReplacement &r = places[k];
            p = int(r.whole >= 0 ? r.whole + (p - r.from) : r.at);
        } else {
            p = int(p + shift);
        }
    }
}

} // namespace

namespace {

// The text a wrap made (wrapped, with the replacements at places) becomes text,
// moving moved along, normalized as the editor reports it; wrapped is given back
// holding the text before. normal says whether text was normalized: then only
// the replacements and the characters either side of them are looked at.
void settle(QString &text, QString &wrapped, bool &normal, const std::vector<TRegExpr::TReplacement> &places,
            std::vector<int> *moved)
{
    if (moved)
        follow(*moved, places);
    bool whole = normal;
    for (size_t i = 0; whole && i < places.size(); ++i)
        whole = TRichEdit::NormalizedBetween(wrapped, places[i].at - 1, places[i].end + 1);
    normal = true;
    if (whole) {
        text.swap(wrapped);
        return;
    }
    QString normalized = TRichEdit::NormalizedText(wrapped);
    if (moved && normalized.size() != wrapped.size()) {
        const std::vector<int> again = followInsertions(wrapped, normalized);
        for (int &p : *moved)
            p = again[size_t(p)];
    }
    text.swap(wrapped);
    text = std::move(normalized);
}

// Wraps the matches of tag's pattern in text (only those inside within, when
// given), moving moved along, and leaves text normalized as the editor reports it.
// normal says whether text already is so: then only the replacements, and the
// characters either side of them, can have broken a break (a match ending inside
// a CR LF, a tag with a break), and the rest of the text is not walked again.
// spare is room for the result, given back holding the text before: the codes of
// a run take turns with two buffers instead of a fresh one each.
void wrapCode(QString &text, QString &spare, bool &normal, const TTagInfo &tag, std::vector<int> *moved,
              const TRanges *within)
{
    std::vector<TRegExpr::TReplacement> places;
    const bool caseSensitive = tag.RegExprCase.toLower() == "true";
    wrapMatchesInto(spare, text, FromAnsi(tag.BeginTag), FromAnsi(tag.EndTag), FromAnsi(tag.RegExpr),
                    caseSensitive, &places, within);
    settle(text, spare, normal, places, moved);
}

} // namespace

void AutoTag(TTagArray tags, TRichEdit &editor, std::vector<int> *moved, const TSpeakerChoice *speakers)
{
    // Each code works on the text the codes before it left, exactly as the editor
    // would report it; the editor takes the result once, at the end, as one step
    // to undo (also when a faulty pattern ends the run, so the earlier codes'
    // changes stay).
    QString text = editor.Text();
    bool normal = TRichEdit::NormalizedBetween(text, 0, text.size());
    QString spare;
    try {
        for (const TTagInfo &tag : tags) {
            if (IsBlank(tag.RegExpr))
                continue;
            TRanges within;
            if (speakers) {
                // The codes before this one moved the turns: found again in their text.
                TSpeakerTurns turns(speakers->Pattern);
                turns.Scan(text);
                within = turns.TextOf(speakers->Speakers);
            }
            wrapCode(text, spare, normal, tag, moved, speakers ? &within : nullptr);
        }
    } catch (...) {
        spare = QString();
        editor.ReplaceAllText(text);
        throw;
    }
    // The other buffer holds the text before the last code: let go before the
    // editor takes the result, which is when memory peaks.
    spare = QString();
    editor.ReplaceAllText(text);
}

void AutoTagWithin(const TTagInfo &tag, const TRanges &within, TRichEdit &editor, std::vector<int> *moved)
{
    QString text = editor.Text();
    if (IsBlank(tag.RegExpr))
        return;
    bool normal = TRichEdit::NormalizedBetween(text, 0, text.size());
    QString spare;
    wrapCode(text, spare, normal, tag, moved, &within);
    spare = QString();
    editor.ReplaceAllText(text);
}

void CodeStretches(const TTagInfo &tag, const std::vector<std::pair<int, int>> &stretches, TRichEdit &editor,
                   std::vector<int> *moved)
{
    QString text = editor.Text();
    bool normal = TRichEdit::NormalizedBetween(text, 0, text.size());
    const QString begin = FromAnsi(tag.BeginTag), end = FromAnsi(tag.EndTag);
    QString wrapped;
    wrapped.reserve(text.size() + qsizetype(stretches.size()) * (begin.size() + end.size()));
    std::vector<TRegExpr::TReplacement> places;
    places.reserve(stretches.size());
    qsizetype copied = 0;
    for (const auto &[from, to] : stretches) {
        wrapped += QStringView(text).sliced(copied, from - copied);
        const qsizetype at = wrapped.size();
        wrapped += begin;
        const qsizetype whole = wrapped.size();
        wrapped += QStringView(text).sliced(from, to - from);
        wrapped += end;
        places.push_back({from, to, at, wrapped.size(), whole});
        copied = to;
    }
    wrapped += QStringView(text).sliced(copied);
    settle(text, wrapped, normal, places, moved);
    wrapped = QString();
    editor.ReplaceAllText(text);
}

