/*
 * Turns a text with tags in it into plain text plus spans, turns spans back into tags, and
 * converts positions between UTF-16 units and code points. One scanner finds and pairs the tags,
 * and both the removal and the listing of tag places go through it, so they agree on what counts
 * as a tag. Insertion first gathers the span edges by place in a sorted map, then writes the text
 * in one pass. TCodePoints indexes the surrogate pairs of one text when it is built, so its
 * answers hold for positions in that text only.
 */
#include "exchange/CodedText.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace {

// A tag where it stands in the coded text; partner is the token that pairs with
// it, -1 for none.
struct Token {
    qsizetype pos, len;
    int code;
    int partner = -1;
};

// Every tag of the coded text, left to right, paired as StripTags pairs them; end
// tags without an open segment are counted in strayEnds and, when strays is given,
// listed there.
QList<Token> scanTags(QStringView text, const QList<TTagPair> &tags, int &strayEnds, QList<Token> *strays = nullptr)
{
    struct Candidate {
        QString text;
        int code;
        bool begin;
        bool toggles; // begin and end are the same text
    };
    QList<Candidate> candidates;
    for (int i = 0; i < tags.size(); ++i) {
        const TTagPair &t = tags[i];
        // The first character of each candidate is read below, so no empty tag may get in.
        if (t.Begin.isEmpty() || t.End.isEmpty())
            continue;
        candidates.append({t.Begin, i, true, t.Begin == t.End});
        if (t.Begin != t.End)
            candidates.append({t.End, i, false, false});
    }
    // The longest tag at a place wins; between equal lengths the earlier code.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.text.size() > b.text.size(); });
    // Indexes go in by sorted order, so the first candidate that matches in a list is the one that
    // wins.
    QHash<char16_t, QList<int>> byFirst;
    for (int i = 0; i < candidates.size(); ++i)
        byFirst[candidates[i].text[0].unicode()].append(i);

    QList<Token> tokens;
    // One stack per code, holding indexes into tokens. Codes never close each other, so segments
    // of different codes may cross.
    QList<QList<int>> open(tags.size());
    strayEnds = 0;
    for (qsizetype i = 0; i < text.size();) {
        auto it = byFirst.constFind(text[i].unicode());
        qsizetype step = 1;
        if (it != byFirst.cend()) {
            for (int c : *it) {
                const Candidate &cand = candidates[c];
                if (!text.sliced(i).startsWith(cand.text))
                    continue;
                step = cand.text.size();
                const bool begin = cand.toggles ? open[cand.code].isEmpty() : cand.begin;
                if (begin) {
                    open[cand.code].append(int(tokens.size()));
                    tokens.append({i, step, cand.code});
                } else if (!open[cand.code].isEmpty()) {
                    // In "<a>x<a>y</a>" the end tag takes token 1, and token 0 keeps partner -1.
                    const int b = open[cand.code].takeLast();
                    tokens[b].partner = int(tokens.size());
                    tokens.append({i, step, cand.code, b});
                } else {
                    ++strayEnds;
                    // Strays stay out of tokens, so a token without a partner is a begin tag that
                    // was never closed.
                    if (strays)
                        strays->append({i, step, cand.code});
                }
                break;
            }
        }
        // Passes over the whole tag, a stray one too, so that no other tag is found inside it.
        i += step;
    }
    return tokens;
}

} // namespace

QList<TTagPlace> FindTags(const QString &coded, const QList<TTagPair> &tags)
{
    int strayEnds = 0;
    QList<Token> strays;
    const QList<Token> tokens = scanTags(coded, tags, strayEnds, &strays);
    QList<TTagPlace> out;
    out.reserve(tokens.size() + strays.size());
    for (const Token &t : tokens)
        out.append({t.pos, t.len});
    for (const Token &t : strays)
        out.append({t.pos, t.len});
    // Strays were appended after all tokens. No two tags share a start, so the order is fully
    // determined.
    std::sort(out.begin(), out.end(), [](const TTagPlace &a, const TTagPlace &b) { return a.Start < b.Start; });
    return out;
}

TPlainText StripTags(const QString &coded, const QList<TTagPair> &tags)
{
    const QStringView text(coded);
    int strayEnds = 0;
    const QList<Token> tokens = scanTags(text, tags, strayEnds);

    TPlainText out;
    out.Unpaired = strayEnds;
    out.Text.reserve(coded.size());
    QList<qsizetype> plainAt(tokens.size());
    qsizetype copied = 0;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token &t = tokens[k];
        // copied stays where it is, so the next append takes this tag along as text.
        if (t.partner < 0) {
            ++out.Unpaired; // a tag without its partner stays text
            continue;
        }
        out.Text.append(text.sliced(copied, t.pos - copied));
        copied = t.pos + t.len;
        // For "a<b>c</b>" the begin tag gets 1 and the end tag 2, which makes the span [1, 2).
        plainAt[k] = out.Text.size();
    }
    out.Text.append(text.sliced(copied));
    for (qsizetype k = 0; k < tokens.size(); ++k)
        if (tokens[k].partner > k)
            out.Spans.append({tokens[k].code, plainAt[k], plainAt[tokens[k].partner]});
    return out;
}

QString InsertTags(const QString &text, const QList<TSpan> &spans, const QList<TTagPair> &tags)
{
    auto snap = [&](qsizetype p) {
        p = std::clamp<qsizetype>(p, 0, text.size());
        if (p > 0 && p < text.size() && text[p - 1] == '\r' && text[p] == '\n')
            ++p;
        return p;
    };
    struct Item {
        int index;
        qsizetype start, end;
    };
    struct Place {
        QList<Item> ends, begins, empties;
    };
    QMap<qsizetype, Place> places;
    for (int i = 0; i < spans.size(); ++i) {
        // Snapping comes before the comparison because it can empty a span: in "\r\n", [1, 2)
        // becomes [2, 2).
        const qsizetype s = snap(spans[i].Start), e = snap(spans[i].End);
        const Item item{i, s, e};
        if (s == e) {
            places[s].empties.append(item);
        } else {
            places[s].begins.append(item);
            places[e].ends.append(item);
        }
    }
    // Each span's Code must be a valid index into tags; it is not checked here.
    auto tagOf = [&](const Item &it) -> const TTagPair & { return tags[spans[it.index].Code]; };
    QString out;
    out.reserve(text.size() + spans.size() * 8);
    qsizetype copied = 0;
    for (auto p = places.begin(); p != places.end(); ++p) {
        out.append(QStringView(text).sliced(copied, p.key() - copied));
        copied = p.key();
        Place &g = p.value();
        // The latest begun closes first, so that nested segments close inside out.
        std::sort(g.ends.begin(), g.ends.end(), [](const Item &a, const Item &b) {
            // Equal spans close in the reverse of their opening order: 0 and 1 open as 0, 1 and
            // close as 1, 0.
            return a.start != b.start ? a.start > b.start : a.index > b.index;
        });
        for (const Item &it : g.ends)
            out.append(tagOf(it).End);
        // The longest opens first, so that it encloses the shorter ones.
        std::sort(g.begins.begin(), g.begins.end(), [](const Item &a, const Item &b) {
            return a.end != b.end ? a.end > b.end : a.index < b.index;
        });
        // The empties are already in index order. Each goes in before the first beginning written
        // here that has a higher index, and the rest follow the last beginning.
        qsizetype e = 0;
        auto putEmpty = [&](const Item &it) { out.append(tagOf(it).Begin + tagOf(it).End); };
        for (const Item &it : g.begins) {
            while (e < g.empties.size() && g.empties[e].index < it.index)
                putEmpty(g.empties[e++]);
            out.append(tagOf(it).Begin);
        }
        while (e < g.empties.size())
            putEmpty(g.empties[e++]);
    }
    out.append(QStringView(text).sliced(copied));
    return out;
}

TCodePoints::TCodePoints(const QString &text) : size(text.size())
{
    // Half of a pair standing alone is not listed, so it counts as a code point of its own.
    for (qsizetype i = 1; i < text.size(); ++i)
        if (text[i].isLowSurrogate() && text[i - 1].isHighSurrogate())
            lows.append(i);
}

qsizetype TCodePoints::FromUnits(qsizetype unit) const
{
    // Takes off one unit for each second half before unit. With lows = {2}, unit 3 gives 2; unit
    // 2, inside the pair, also gives 2, the code point after it.
    return unit - (std::lower_bound(lows.begin(), lows.end(), unit) - lows.begin());
}

qsizetype TCodePoints::ToUnits(qsizetype codePoint) const
{
    // The k-th second half belongs to code point lows[k] - 1 - k; those before
    // codePoint each add one unit.
    qsizetype lo = 0, hi = lows.size();
    // Second halves stand at least two units apart, so lows[mid] - 1 - mid rises with mid and the
    // search can halve. With lows = {2}, code point 1 stays at unit 1 and code point 2 becomes
    // unit 3.
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (lows[mid] - 1 - mid < codePoint)
            lo = mid + 1;
        else
            hi = mid;
    }
    return codePoint + lo;
}
