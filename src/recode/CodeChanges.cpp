/*
 * Turns a change to one code into a list of edits and leaves the text itself alone. FindCodeTags
 * scans the text with the code's patterns and sorts its tags into pairs and strays; each change
 * feeds those places to a TEdits, whose Take puts them in order as a TCodeRewrite. Apply and
 * NewIndex walk that list once from the front, so they need the edits sorted and free of overlaps.
 * A merge also applies its own result and scans it again before handing it out.
 */
#include "recode/CodeChanges.h"

#include <algorithm>

#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "stats/Statistics.h"

namespace {

// Blank means code 32 or below, the same limit FindCodeTags uses, so a no-break space (160) counts
// as text. An empty range is blank, which lets segments that touch directly be joined.
bool blankBetween(const QString &text, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (text[i].unicode() > 32)
            return false;
    return true;
}

bool overlaps(const TTagPlace &a, const TTagPlace &b) { return a.Start < b.End() && b.Start < a.End(); }

// The matches of pattern, of some length, that overlap none of taken (sorted).
std::vector<TTagPlace> freeMatches(const QString &text, const QString &pattern, const std::vector<TTagPlace> &taken)
{
    std::vector<TTagPlace> found;
    TRegExpr re(pattern);
    if (!re.Exec(text))
        return found;
    do {
        const TTagPlace m{re.MatchPos(0), re.MatchLen(0)};
        if (m.Length <= 0)
            continue;
        // The place before the first one that starts at or after the match's end is the last that
        // could overlap, and testing it is enough because taken is sorted without overlaps. With
        // taken {0, 3} and {10, 4}, a match {12, 3} ends at 15 and is tested against {10, 4},
        // which ends at 14, so it is dropped.
        auto after = std::lower_bound(taken.begin(), taken.end(), m.End(),
                                      [](const TTagPlace &t, int end) { return t.Start < end; });
        if (after != taken.begin() && overlaps(*std::prev(after), m))
            continue;
        found.push_back(m);
    } while (re.ExecNext());
    return found;
}

void checkTags(const TTagInfo &code)
{
    if (code.BeginTag.trimmed().isEmpty() || code.EndTag.trimmed().isEmpty())
        throw ECodeChangeError(QStringLiteral("The code \"%1\" has no begin or no end tag.").arg(FromAnsi(code.Name)));
}

void checkNewTags(const QString &text, const TTagInfo &code)
{
    // A single stray tag is enough to refuse, since it could pair with a tag the change puts in.
    if (!FindCodeTags(text, code).Empty())
        throw ECodeChangeError(QStringLiteral("The tags %1...%2 are in the text already.")
                                   .arg(BeginTagText(code), EndTagText(code)));
}

// Takes edits and places in any order. It keeps only a reference to the text, which must outlive
// it, and Take moves the result out, so call it once, at the end.
class TEdits {
public:
    explicit TEdits(const QString &text) : text(text) {}
    void Replace(const TTagPlace &tag, const QString &with)
    {
        // A tag that already reads as wanted makes no edit, so TagsChanged counts only real
        // changes.
        if (QStringView(text).mid(tag.Start, tag.Length) != with)
            r.Edits.push_back({tag.Start, tag.Length, with});
    }
    void Place(int start, int end, TChangePlace::Kind kind) { r.Places.push_back({start, end - start, kind}); }
    TCodeRewrite Take()
    {
        std::sort(r.Edits.begin(), r.Edits.end(), [](const TTextEdit &a, const TTextEdit &b) { return a.Start < b.Start; });
        // Tags of two codes that overlap each other: the first edit wins.
        std::vector<TTextEdit> kept;
        // With edits {10, 5} and {12, 4} the first ends at 15, past 12, so the second is dropped.
        for (TTextEdit &e : r.Edits)
            if (kept.empty() || kept.back().Start + kept.back().Length <= e.Start)
                kept.push_back(std::move(e));
        r.Edits = std::move(kept);
        std::stable_sort(r.Places.begin(), r.Places.end(),
                         [](const TChangePlace &a, const TChangePlace &b) { return a.Start < b.Start; });
        return std::move(r);
    }

private:
    const QString &text;
    TCodeRewrite r;
};

void removeStrays(TEdits &edits, const TCodeTagPlaces &tags)
{
    for (const auto *list : {&tags.StrayBegins, &tags.StrayEnds})
        for (const TTagPlace &t : *list) {
            edits.Replace(t, QString());
            edits.Place(t.Start, t.End(), TChangePlace::StrayRemoved);
        }
}

} // namespace

QString BeginTagText(const TTagInfo &code) { return FromAnsi(code.BeginTag); }
QString EndTagText(const TTagInfo &code) { return FromAnsi(code.EndTag); }

TCodeTagPlaces FindCodeTags(const QString &text, const TTagInfo &code)
{
    checkTags(code);
    TCodeTagPlaces places;
    std::vector<TTagPlace> taken;
    TRegExpr pair(SegmentPattern(code));
    if (pair.Exec(text)) {
        do {
            const int at = pair.MatchPos(0), inner = pair.MatchPos(1), innerLength = pair.MatchLen(1);
            if (inner < 0)
                continue;
            // For "{a}hi{/a}" at 0 the match is 9 long and group 1 is {3, 2}: the begin tag is {0,
            // 3}, the end tag {5, 0 + 9 - 3 - 2 = 4}. Lengths come from the match because the tags
            // are patterns and may match text of another length.
            TCodeTagPlaces::Pair p{{at, inner - at}, {inner + innerLength, at + pair.MatchLen(0) - inner - innerLength}};
            int b = inner, e = inner + innerLength;
            while (b < e && text[b].unicode() <= 32)
                ++b;
            p.Blank = b == e;
            places.Pairs.push_back(p);
            taken.push_back(p.Begin);
            taken.push_back(p.End);
        } while (pair.ExecNext());
    }
    // A begin tag alone is the segment pattern's begin part.
    const QString whole = SegmentPattern(code);
    const QString beginPattern = whole.left(whole.indexOf(QStringLiteral("(.*?)")));
    places.StrayBegins = freeMatches(text, beginPattern, taken);
    // Stray begin tags count as taken before the end tags are searched, which is what makes a tag
    // that matches both patterns a begin tag. The list must be sorted again for freeMatches.
    taken.insert(taken.end(), places.StrayBegins.begin(), places.StrayBegins.end());
    std::sort(taken.begin(), taken.end(), [](const TTagPlace &a, const TTagPlace &b) { return a.Start < b.Start; });
    places.StrayEnds = freeMatches(text, FromAnsi(code.EndTag), taken);
    return places;
}

QString TCodeRewrite::Apply(const QString &text) const
{
    QString out;
    qsizetype grow = 0;
    for (const TTextEdit &e : Edits)
        grow += e.Text.size() - e.Length;
    out.reserve(text.size() + std::max<qsizetype>(grow, 0));
    int at = 0;
    for (const TTextEdit &e : Edits) {
        out += QStringView(text).mid(at, e.Start - at);
        out += e.Text;
        at = e.Start + e.Length;
    }
    out += QStringView(text).mid(at);
    return out;
}

int TCodeRewrite::NewIndex(int index) const
{
    int shift = 0;
    // With one edit that turns the 3 characters at 0 into 4, index 5 lies past the tag and becomes
    // 6, while index 1 lies inside it and becomes 0. An index before the next edit ends the walk,
    // as later edits cannot move it.
    for (const TTextEdit &e : Edits) {
        if (index < e.Start)
            break;
        if (index < e.Start + e.Length)
            return e.Start + shift;
        shift += int(e.Text.size()) - e.Length;
    }
    return index + shift;
}

TCodeRewrite RenameTags(const QString &text, const TTagInfo &code, const TTagInfo &renamed)
{
    const TCodeTagPlaces tags = FindCodeTags(text, code);
    // With unchanged tags the check would find the code's own tags and refuse, so a change of the
    // name alone skips it.
    if (renamed.BeginTag != code.BeginTag || renamed.EndTag != code.EndTag)
        checkNewTags(text, renamed);
    const QString begin = BeginTagText(renamed), end = EndTagText(renamed);
    TEdits edits(text);
    for (const auto &p : tags.Pairs) {
        edits.Replace(p.Begin, begin);
        edits.Replace(p.End, end);
        edits.Place(p.Begin.Start, p.End.End(), TChangePlace::Renamed);
    }
    for (const TTagPlace &t : tags.StrayBegins) {
        edits.Replace(t, begin);
        edits.Place(t.Start, t.End(), TChangePlace::Renamed);
    }
    for (const TTagPlace &t : tags.StrayEnds) {
        edits.Replace(t, end);
        edits.Place(t.Start, t.End(), TChangePlace::Renamed);
    }
    return edits.Take();
}

TCodeRewrite MergeCodes(const QString &text, const TTagInfo &from, const TTagInfo &into, TMergeMode mode)
{
    const TCodeTagPlaces a = FindCodeTags(text, from), b = FindCodeTags(text, into);
    struct Span {
        const TCodeTagPlaces::Pair *pair;
        bool fromCode;
        int start() const { return pair->Begin.Start; }
        int end() const { return pair->End.End(); }
    };
    std::vector<Span> spans;
    for (const auto &p : a.Pairs)
        spans.push_back({&p, true});
    for (const auto &p : b.Pairs)
        spans.push_back({&p, false});
    std::sort(spans.begin(), spans.end(), [](const Span &x, const Span &y) { return x.start() < y.start(); });

    const QString begin = BeginTagText(into), end = EndTagText(into);
    TEdits edits(text);
    int segments = 0;
    // For spans 0-20, 5-10 and 15-30 all three form one cluster: 5 and 15 lie before 20, the
    // furthest end so far, and the third then reaches further, so last is 2. The first begin tag
    // and the third end tag stay, the four tags between go, and one segment is left.
    for (size_t i = 0; i < spans.size();) {
        // A cluster: spans linked to the one that reaches furthest so far.
        size_t last = i, j = i + 1;
        bool nested = false;
        for (; j < spans.size(); ++j) {
            const Span &s = spans[j], &reach = spans[last];
            // In Join mode a span behind the furthest one is linked only if it is of the other
            // code with just blanks between; two neighbours of the same code stay separate
            // segments.
            if (s.start() < reach.end())
                nested = true;
            else if (mode != TMergeMode::Join || s.fromCode == reach.fromCode
                     || !blankBetween(text, reach.end(), s.start()))
                break;
            if (s.end() > reach.end())
                last = j;
        }
        // Blank pairs are counted too, as the check below compares with Pairs, which holds them.
        ++segments;
        if (j == i + 1) {
            if (spans[i].fromCode) {
                edits.Replace(spans[i].pair->Begin, begin);
                edits.Replace(spans[i].pair->End, end);
                edits.Place(spans[i].start(), spans[i].end(), TChangePlace::Renamed);
            }
        } else {
            for (size_t k = i; k < j; ++k) {
                edits.Replace(spans[k].pair->Begin, k == i ? begin : QString());
                edits.Replace(spans[k].pair->End, k == last ? end : QString());
            }
            edits.Place(spans[i].start(), spans[last].end(), nested ? TChangePlace::JoinedNested : TChangePlace::Joined);
        }
        i = j;
    }
    removeStrays(edits, a);
    removeStrays(edits, b);
    TCodeRewrite r = edits.Take();

    // The rule above must read back as exactly those segments of into.
    const QString merged = r.Apply(text);
    const TCodeTagPlaces check = FindCodeTags(merged, into);
    // Reading the merged text again catches edits that Take dropped for overlapping, and tags that
    // pair up differently once others are gone. Where the two codes have different tags, none of
    // from's may remain.
    if (int(check.Pairs.size()) != segments || !check.StrayBegins.empty() || !check.StrayEnds.empty()
        || ((from.BeginTag != into.BeginTag || from.EndTag != into.EndTag) && !FindCodeTags(merged, from).Empty()))
        throw ECodeChangeError(QStringLiteral("The tags of \"%1\" and \"%2\" overlap other tags in the text; they cannot be merged.")
                                   .arg(FromAnsi(from.Name), FromAnsi(into.Name)));
    return r;
}

TCodeRewrite MoveSegments(const QString &text, const TTagInfo &code, const std::set<int> &chosen, const TTagInfo &newCode)
{
    const TCodeTagPlaces tags = FindCodeTags(text, code);
    checkNewTags(text, newCode);
    const QString begin = BeginTagText(newCode), end = EndTagText(newCode);
    TEdits edits(text);
    // Grows only for pairs that hold text: after a segment and a blank pair, the next segment has
    // number 1. Blank pairs and stray tags keep the old tags.
    int number = 0;
    for (const auto &p : tags.Pairs) {
        if (p.Blank)
            continue;
        if (chosen.count(number++)) {
            edits.Replace(p.Begin, begin);
            edits.Replace(p.End, end);
            edits.Place(p.Begin.Start, p.End.End(), TChangePlace::Moved);
        }
    }
    return edits.Take();
}

TCodeRewrite RemoveTags(const QString &text, const TTagInfo &code)
{
    const TCodeTagPlaces tags = FindCodeTags(text, code);
    TEdits edits(text);
    for (const auto &p : tags.Pairs) {
        edits.Replace(p.Begin, QString());
        edits.Replace(p.End, QString());
        edits.Place(p.Begin.Start, p.End.End(), TChangePlace::Removed);
    }
    removeStrays(edits, tags);
    return edits.Take();
}
