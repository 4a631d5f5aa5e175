#include "study/Agreement.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <exception>
#include <functional>
#include <map>
#include <numeric>
#include <tuple>
#include <vector>

#include "patterns/RegExpr.h"
#include "platform/Errors.h"
#include "stats/Statistics.h"
#include "study/Study.h"

namespace {

using Patterns = std::vector<std::unique_ptr<TRegExpr>>;

Patterns patternsOf(const TTagArray &codes)
{
    Patterns out;
    for (const TTagInfo &tag : codes)
        out.push_back(std::make_unique<TRegExpr>(SegmentPattern(tag)));
    return out;
}

// What a text taken apart holds besides its segments' places.
enum class Kept { TextAndSource, Text, PlacesOnly };

} // namespace

// What taking a text apart works in, kept from one text to the next: memory the
// allocator would otherwise hand back and map again for every document.
struct TUncoder::Scratch {
    // A tag as a stretch of the coded text, with the slot where its segment's end
    // inside the tags is placed.
    struct Tag {
        int begin, end, slot;
    };
    // Tags merged where they touch, each with the tag characters up to its end.
    struct Cut {
        int begin, end, removed;
    };
    std::vector<Tag> tags, merged;
    std::vector<size_t> runs, next;
    std::vector<int> places, beside, found;
    std::vector<Cut> cuts;
};

namespace {

TUncodedText uncode(const QString &coded, Patterns &patterns, Kept kept, TUncoder::Scratch &work, TUncodedText out)
{
    using Tag = TUncoder::Scratch::Tag;
    using Cut = TUncoder::Scratch::Cut;
    const bool withSource = kept == Kept::TextAndSource, withText = kept != Kept::PlacesOnly;
    // The tags, sorted; the text between them is copied a stretch at a time.
    std::vector<Tag> &tags = work.tags;
    std::vector<size_t> &runs = work.runs; // each code's tags, in text order, start a run
    tags.clear();
    runs.assign(1, 0);
    std::vector<int> &found = work.found; // [code]: its segments
    found.assign(patterns.size(), 0);
    int slotCount = 0;
    for (size_t c = 0; c < patterns.size(); ++c) {
        ForEachSegment(coded, *patterns[c], [&](const TSegmentMatch &m) {
            tags.push_back({m.Begin, m.InnerBegin, slotCount++});
            tags.push_back({m.InnerEnd, m.End, slotCount++});
            ++found[c];
        });
        patterns[c]->Forget();
        if (tags.size() > runs.back())
            runs.push_back(tags.size());
    }
    // The runs merged two by two: fewer steps than sorting every tag again.
    const auto byPlace = [](const Tag &x, const Tag &y) { return std::tie(x.begin, x.end) < std::tie(y.begin, y.end); };
    std::vector<Tag> &merged = work.merged;
    while (runs.size() > 2) {
        merged.resize(tags.size());
        std::vector<size_t> &next = work.next;
        next.assign(1, 0);
        for (size_t r = 0; r + 1 < runs.size(); r += 2) {
            const auto first = tags.begin() + qsizetype(runs[r]), middle = tags.begin() + qsizetype(runs[r + 1]);
            const auto last = r + 2 < runs.size() ? tags.begin() + qsizetype(runs[r + 2]) : middle;
            std::merge(first, middle, middle, last, merged.begin() + qsizetype(runs[r]), byPlace);
            next.push_back(size_t(last - tags.begin()));
        }
        tags.swap(merged);
        runs.swap(next);
    }
    // [slot]: the place in the text without tags of the segment's inner begin or
    // end, and the stretch of tags it lies beside (-1: none yet).
    std::vector<int> &places = work.places, &beside = work.beside;
    places.assign(size_t(slotCount), 0);
    beside.assign(size_t(slotCount), -1);
    out.Cuts.clear();
    out.Text.resize(withText ? coded.size() : 0);
    out.Source.resize(withSource ? coded.size() + 1 : 0);
    QChar *to = out.Text.data();
    int *source = out.Source.data();
    const QChar *from = coded.constData();
    int n = 0, i = 0;
    const auto keep = [&](int end) {
        if (end <= i)
            return;
        if (withText)
            std::copy_n(from + i, end - i, to + n);
        if (withSource)
            std::iota(source + n, source + n + (end - i), i);
        n += end - i;
        i = end;
    };
    // The tags merged where they touch: what places coded indexes in the text
    // without tags, small enough to stay in the cache.
    std::vector<Cut> &cuts = work.cuts;
    cuts.clear();
    // Where a stretch of tags lies in the text without tags.
    const auto placeOf = [](const Cut &c) { return c.begin - (c.removed - (c.end - c.begin)); };
    for (const Tag &t : tags) {
        keep(t.begin);
        // Every character from the tag's start to its end is a tag's, so both ends
        // lie after the n characters kept so far.
        places[size_t(t.slot)] = n;
        if (t.end > i) {
            if (!cuts.empty() && cuts.back().end >= t.begin) {
                cuts.back().removed += t.end - cuts.back().end;
                cuts.back().end = t.end;
            } else {
                cuts.push_back({t.begin, t.end, (cuts.empty() ? 0 : cuts.back().removed) + t.end - t.begin});
            }
            i = t.end;
        }
        beside[size_t(t.slot)] = int(cuts.size()) - 1;
    }
    keep(int(coded.size()));
    if (withText)
        out.Text.truncate(n);
    if (withSource) {
        source[n] = int(coded.size());
        out.Source.resize(n + 1);
    } else {
        out.Cuts.reserve(cuts.size());
        for (const Cut &c : cuts)
            out.Cuts.push_back({placeOf(c), c.removed});
    }
    // The text's characters, or the coded text's where the text is not made: a
    // trim looks at a few only, each found from the stretch of tags beside it
    // (near, moved on or back to the last stretch before k).
    const auto blank = [&](int k, int &near) {
        if (withText)
            return out.Text[k].unicode() <= 32;
        while (near + 1 < int(cuts.size()) && placeOf(cuts[size_t(near) + 1]) <= k)
            ++near;
        while (near >= 0 && placeOf(cuts[size_t(near)]) > k)
            --near;
        return coded[k + (near >= 0 ? cuts[size_t(near)].removed : 0)].unicode() <= 32;
    };
    size_t slot = 0;
    // The lists of a recycled text are filled again, not made anew.
    out.Coded.resize(qsizetype(found.size()));
    for (size_t c = 0; c < found.size(); ++c) {
        QList<std::pair<int, int>> &ranges = out.Coded[qsizetype(c)];
        ranges.clear();
        ranges.reserve(found[c]);
        for (int m = 0; m < found[c]; ++m, slot += 2) {
            int b = places[slot], e = places[slot + 1];
            int nearB = beside[slot], nearE = beside[slot + 1];
            while (b < e && blank(b, nearB))
                ++b;
            while (e > b && blank(e - 1, nearE))
                --e;
            if (b < e)
                ranges.append({b, e});
        }
    }
    return out;
}

} // namespace

TUncoder::TUncoder(const TTagArray &codes) : patterns(patternsOf(codes)), scratch(std::make_unique<Scratch>()) {}
TUncoder::~TUncoder() = default;
TUncoder::TUncoder(TUncoder &&) noexcept = default;
TUncoder &TUncoder::operator=(TUncoder &&) noexcept = default;

TUncodedText TUncoder::operator()(const QString &coded)
{
    return uncode(coded, patterns, Kept::TextAndSource, *scratch, std::exchange(spare, {}));
}

TUncodedText TUncoder::WithoutSource(const QString &coded)
{
    return uncode(coded, patterns, Kept::Text, *scratch, std::exchange(spare, {}));
}

TUncodedText TUncoder::PlacesOnly(const QString &coded)
{
    return uncode(coded, patterns, Kept::PlacesOnly, *scratch, std::exchange(spare, {}));
}

std::vector<char> TUncoder::Tags(const QString &coded)
{
    std::vector<char> isTag(size_t(coded.size()), 0);
    for (const auto &re : patterns) {
        const QList<TSegmentMatch> found = FindSegments(coded, *re);
        re->Forget();
        for (const TSegmentMatch &m : found) {
            std::fill(isTag.begin() + m.Begin, isTag.begin() + m.InnerBegin, 1);
            std::fill(isTag.begin() + m.InnerEnd, isTag.begin() + m.End, 1);
        }
    }
    return isTag;
}

void TUncoder::Recycle(TUncodedText &&done)
{
    // Emptied, not freed: the next text fills the same memory, which spares the
    // system mapping fresh pages for every document.
    done.Text.resize(0);
    done.Source.resize(0);
    spare = std::move(done);
}

int TUncodedText::SourceOf(int i) const
{
    if (!Source.isEmpty())
        return Source[i];
    // The last stretch of tags at or before i: every tag character before it is skipped.
    const auto after = std::upper_bound(Cuts.begin(), Cuts.end(), i,
                                        [](int x, const std::pair<int, int> &c) { return x < c.first; });
    return after == Cuts.begin() ? i : i + (after - 1)->second;
}

TUncodedText UncodeText(const QString &coded, const TTagArray &codes)
{
    return TUncoder(codes)(coded);
}

TAgreementCounts &TAgreementCounts::operator+=(const TAgreementCounts &o)
{
    Both += o.Both;
    FirstOnly += o.FirstOnly;
    SecondOnly += o.SecondOnly;
    Neither += o.Neither;
    return *this;
}

std::optional<double> PercentAgreement(const TAgreementCounts &c)
{
    if (c.Units() == 0)
        return std::nullopt;
    return 100.0 * double(c.Both + c.Neither) / double(c.Units());
}

// Clearing Neither leaves Both over the units somebody coded. With 30 Both, 10 and 10 by one coder
// and 50 Neither, the percentage goes from 80 to 60.
TAgreementCounts CodedOnly(const TAgreementCounts &c)
{
    TAgreementCounts out = c;
    out.Neither = 0;
    return out;
}

std::optional<double> KrippendorffAlpha(const QList<QList<int>> &units)
{
    // With n_uv the coders who gave unit u value v and m_u its values:
    // alpha = 1 - (n - 1) * sum_u (m_u^2 - sum_v n_uv^2) / (m_u - 1) / (n^2 - sum_v n_v^2).
    std::map<int, double> total; // n_v over pairable units
    double n = 0, disagree = 0;
    for (const QList<int> &unit : units) {
        // A single value has nothing to be compared with, and m - 1 would be zero below.
        if (unit.size() < 2)
            continue;
        std::map<int, double> here;
        for (int v : unit)
            ++here[v];
        const double m = double(unit.size());
        double same = 0;
        for (const auto &[v, count] : here) {
            same += count * count;
            total[v] += count;
        }
        // For the values 1, 1, 2, m is 3 and same is 4 + 1, which adds (9 - 5) / 2 = 2. With a
        // second unit 2, 2 the totals are n = 5 and expected = 25 - 4 - 9 = 12, so alpha is 1 - 4
        // * 2 / 12, about 0.33.
        disagree += (m * m - same) / (m - 1);
        n += m;
    }
    double expected = n * n;
    for (const auto &[v, count] : total)
        expected -= count * count;
    if (n < 2 || expected <= 0)
        return std::nullopt;
    return 1 - (n - 1) * disagree / expected;
}

std::optional<double> KrippendorffAlpha(const QList<qint64> &coders)
{
    // The list has one entry more than there are coders, since k starts at 0. An empty list gives
    // -1 and leaves with no value.
    const qsizetype m = coders.size() - 1;
    if (m < 2)
        return std::nullopt;
    // The coincidence matrix of values 0 and 1: o01 = sum over units of k (m - k) / (m - 1).
    double n = 0, ones = 0, o01 = 0;
    // For two coders and the counts 6, 1, 3, n is 20, ones is 1 + 6 = 7 and o01 is 1. Alpha is
    // then 1 - 19 * 1 / (7 * 13), about 0.79.
    for (qsizetype k = 0; k <= m; ++k) {
        const double units = double(coders[k]);
        n += units * double(m);
        ones += units * double(k);
        o01 += units * double(k) * double(m - k) / double(m - 1);
    }
    // Half of what the general form calls expected; o01 is likewise half of its disagreement, so
    // the ratio is the same. It is zero when no unit is coded or when every coder codes every
    // unit.
    const double expected = ones * (n - ones);
    if (expected <= 0)
        return std::nullopt;
    return 1 - (n - 1) * o01 / expected;
}

QList<qint64> CodedOnly(const QList<qint64> &coders)
{
    QList<qint64> out = coders;
    // The entry is cleared, not removed, because KrippendorffAlpha reads the number of coders from
    // the list's length.
    if (!out.isEmpty())
        out[0] = 0;
    return out;
}

QString TDifference::CodersText() const
{
    QStringList s;
    for (int v : Coders)
        s.append(QString::number(v));
    return s.join(u' ');
}

TSegmentCounts &TSegmentCounts::operator+=(const TSegmentCounts &o)
{
    Segments += o.Segments;
    Matched += o.Matched;
    return *this;
}

std::optional<double> MatchedPercent(const TSegmentCounts &c)
{
    if (c.Segments == 0)
        return std::nullopt;
    return 100.0 * double(c.Matched) / double(c.Segments);
}

bool TAgreementCode::Used() const
{
    // Entry 0 counts units that nobody codes, so it is skipped. The min keeps the start within an
    // empty list.
    return std::any_of(Coders.begin() + std::min<qsizetype>(1, Coders.size()), Coders.end(),
                       [](qint64 n) { return n > 0; });
}

// Each version's segments count on their own: two versions with one segment each that match give 2
// of 2.
TSegmentCounts TAgreementCode::AllSegments() const
{
    TSegmentCounts all;
    for (const TSegmentCounts &s : Segments)
        all += s;
    return all;
}

TSegmentCounts TAgreement::AllSegments() const
{
    TSegmentCounts all;
    for (const TSegmentCounts &s : OverallSegments)
        all += s;
    return all;
}

std::optional<double> Kappa(const TAgreementCounts &c)
{
    // With n units, po = agree / n and pe = chance / n^2, so
    // kappa = (agree * n - chance) / (n^2 - chance), in exact integers up to the division.
    const qint64 n = c.Units();
    // With Both 20, FirstOnly 5, SecondOnly 10 and Neither 15, n is 50 and the coders code 25 and
    // 30 units. Chance is 25 * 30 + 25 * 20 = 1250, so kappa is (35 * 50 - 1250) / (2500 - 1250) =
    // 0.4.
    const qint64 first = c.Both + c.FirstOnly, second = c.Both + c.SecondOnly;
    const qint64 chance = first * second + (n - first) * (n - second);
    const qint64 whole = n * n;
    if (n == 0 || chance == whole)
        return std::nullopt;
    return double((c.Both + c.Neither) * n - chance) / double(whole - chance);
}

bool IsUnitStart(const QString &t, qsizetype i)
{
    if (i == 0)
        return true;
    if (t[i] == u'\n' && t[i - 1] == u'\r')
        return false;
    return !(t[i].isLowSurrogate() && t[i - 1].isHighSurrogate());
}

namespace {

const auto isUnit = IsUnitStart;

// Lines and columns of positions in one text.
class TextPlaces {
public:
    // One pass prepares running sums, so that Units is a subtraction and LineColumn a binary
    // search. For "a", CR, LF, "b" the units are 0, 1, 2, 2, 3 and the lines start at 0 and 3.
    explicit TextPlaces(const QString &t) : units(t.size() + 1, 0)
    {
        lineStarts.push_back(0);
        for (qsizetype i = 0; i < t.size(); ++i) {
            units[i + 1] = units[i] + (isUnit(t, i) ? 1 : 0);
            const bool lf = t[i] == u'\n';
            // A CR before an LF is left to the LF; otherwise one line break would start two lines.
            const bool cr = t[i] == u'\r' && (i + 1 == t.size() || t[i + 1] != u'\n');
            if (lf || cr)
                lineStarts.push_back(int(i + 1));
        }
    }
    qint64 Units(qsizetype b, qsizetype e) const { return units[e] - units[b]; }
    std::pair<int, int> LineColumn(int pos) const
    {
        // upper_bound finds the first line that starts after pos, and the one before it holds pos.
        // The entry 0 put in first ensures that there is one.
        const auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), pos) - 1;
        return {int(it - lineStarts.begin()) + 1, int(Units(*it, pos)) + 1};
    }

private:
    std::vector<qint64> units; // units before each index
    std::vector<int> lineStarts;
};

// The text around a position on its line, so that the reader sees the difference.
QString near(const QString &t, qsizetype pos)
{
    const auto lineBreak = [&](qsizetype i) { return t[i] == u'\r' || t[i] == u'\n'; };
    // The position may be the end of the text, where one version stops and the other goes on. From
    // there the window grows by at most 12 characters each way and halts at line breaks.
    qsizetype b = std::min(pos, t.size()), e = b;
    while (b > 0 && pos - b < 12 && !lineBreak(b - 1))
        --b;
    while (e < t.size() && e - pos < 12 && !lineBreak(e))
        ++e;
    QString s = t.mid(b, e - b);
    if (pos >= t.size())
        s += QStringLiteral(" (the end of the text)");
    else if (e == pos)
        s += QStringLiteral(" (a line break)");
    return u'"' + s + u'"';
}

void checkSameText(const QString &firstName, const QString &a, const QString &secondName, const QString &b)
{
    if (a == b)
        return;
    // When one text is the beginning of the other, p stops at the shorter one's length.
    qsizetype p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p])
        ++p;
    // Never split a line break or a surrogate pair.
    while (p > 0 && p < a.size() && !isUnit(a, p))
        --p;
    const auto [line, column] = TextPlaces(a).LineColumn(int(p));
    // The last four strings go into one arg call, which fills its markers in a single pass, so a
    // "%5" in the quoted text or a file name is not taken for a marker.
    throw EPlatformError(QStringLiteral("The two versions differ in their text without tags, first at line %1, "
                                        "column %2: %3 in \"%4\", %5 in \"%6\"")
                             .arg(line)
                             .arg(column)
                             .arg(near(a, p), firstName, near(b, p), secondName));
}

} // namespace

namespace {

// One measure over some of the versions (two for a pair, all of them).
// outside, when not empty: [i] is set for the characters that are no units.
TAgreement measure(const TTagArray &codes, const QList<TUncodedText> &uncoded, const TextPlaces &places,
                   const QStringList &names, const QList<int> &versions, int threshold,
                   const std::vector<char> &outside)
{
    const QString &text = uncoded[0].Text;
    const qsizetype m = versions.size();
    TAgreement result;
    for (int v : versions)
        result.Versions.append(names[v]);
    result.First = result.Versions.value(0);
    result.Second = result.Versions.value(1);
    result.Threshold = threshold;
    result.Units = places.Units(0, text.size());
    if (!outside.empty())
        for (qsizetype i = 0; i < text.size(); ++i)
            if (outside[size_t(i)] && isUnit(text, i))
                --result.Units;
    result.OverallCoders = QList<qint64>(m + 1, 0);
    result.OverallSegments = QList<TSegmentCounts>(m);
    // Per code, a sweep over where the versions' segments begin and end: between two
    // such places every character is coded by the same versions. Segments of one
    // version never overlap.
    struct Edge {
        int at;
        int version;
        int step; // +1 a segment begins, -1 it ends
    };
    std::vector<Edge> edges;
    // Units left out (other speakers' turns) before each place.
    std::vector<qint64> left;
    if (!outside.empty()) {
        left.assign(size_t(text.size()) + 1, 0);
        for (qsizetype i = 0; i < text.size(); ++i)
            left[size_t(i) + 1] = left[size_t(i)] + (outside[size_t(i)] && isUnit(text, i) ? 1 : 0);
    }
    std::vector<int> inside(size_t(m), 0); // per version: its segments open here
    std::vector<int> change(size_t(m), 0);
    for (qsizetype c = 0; c < codes.size(); ++c) {
        TAgreementCode code;
        code.Name = codes[c].Name;
        code.TagText = codes[c].BeginTag + "..." + codes[c].EndTag;
        code.ColorHex = codes[c].ColorHex;
        code.Coders = QList<qint64>(m + 1, 0);
        edges.clear();
        for (qsizetype v = 0; v < m; ++v)
            for (const auto &[b, e] : uncoded[versions[v]].Coded[c]) {
                edges.push_back({b, int(v), 1});
                edges.push_back({e, int(v), -1});
            }
        std::sort(edges.begin(), edges.end(), [](const Edge &x, const Edge &y) { return x.at < y.at; });
        std::fill(inside.begin(), inside.end(), 0);
        TAgreementCounts &n = code.Counts;
        int coding = 0;     // versions coding the current stretch
        qsizetype run = 0;  // start of the current stretch of one set of versions
        qsizetype from = 0; // start of the part of it not yet counted
        const auto count = [&](qsizetype to) {
            const qint64 units = places.Units(from, to) - (left.empty() ? 0 : left[size_t(to)] - left[size_t(from)]);
            code.Coders[coding] += units;
            if (m == 2) {
                const bool first = inside[0] > 0, second = inside[1] > 0;
                (first && second ? n.Both : first ? n.FirstOnly : second ? n.SecondOnly : n.Neither) += units;
            }
            from = to;
        };
        const auto differ = [&](qsizetype to) {
            if (coding == 0 || coding == m || to == run)
                return;
            const auto [line, column] = places.LineColumn(int(run));
            TDifference d{int(c), 0, line, column, places.Units(run, to), text.mid(run, to - run), {}, int(run),
                          int(to)};
            for (qsizetype v = 0; v < m; ++v)
                if (inside[size_t(v)] > 0)
                    d.Coders.append(int(v + 1));
            d.Coder = d.Coders.size() == 1 ? d.Coders[0] : 0;
            result.Differences.append(std::move(d));
        };
        for (size_t k = 0; k < edges.size();) {
            const int at = edges[k].at;
            count(at);
            size_t last = k;
            for (; last < edges.size() && edges[last].at == at; ++last)
                change[size_t(edges[last].version)] += edges[last].step;
            // A segment that ends where the same version's next begins changes nothing.
            bool changed = false;
            for (size_t j = k; j < last; ++j) {
                const size_t v = size_t(edges[j].version);
                changed = changed || (inside[v] > 0) != (inside[v] + change[v] > 0);
            }
            if (changed)
                differ(at);
            for (size_t j = k; j < last; ++j) {
                const size_t v = size_t(edges[j].version);
                if (change[v] != 0) {
                    const bool was = inside[v] > 0;
                    inside[v] += change[v];
                    coding += int(inside[v] > 0) - int(was);
                    change[v] = 0;
                }
            }
            if (changed)
                run = at;
            k = last;
        }
        count(text.size());
        differ(text.size());
        // A segment is matched when another version has one of the same code that
        // overlaps it by the threshold of the longer; segments of one version never
        // overlap and come in text order.
        for (qsizetype v = 0; v < m; ++v) {
            TSegmentCounts counts;
            std::vector<qsizetype> from(m, 0); // per other version: its first segment not wholly before
            for (const auto &[b, e] : uncoded[versions[v]].Coded[c]) {
                ++counts.Segments;
                bool matched = false;
                for (qsizetype w = 0; w < m && !matched; ++w) {
                    if (w == v)
                        continue;
                    const QList<std::pair<int, int>> &other = uncoded[versions[w]].Coded[c];
                    while (from[w] < other.size() && other[from[w]].second <= b)
                        ++from[w];
                    for (qsizetype k = from[w]; k < other.size(); ++k) {
                        const auto [ob, oe] = other[k];
                        if (ob >= e)
                            break;
                        const qint64 overlap = places.Units(std::max(b, ob), std::min(e, oe));
                        const qint64 longer = std::max(places.Units(b, e), places.Units(ob, oe));
                        if (overlap * 100 >= qint64(threshold) * longer) {
                            matched = true;
                            break;
                        }
                    }
                }
                counts.Matched += matched ? 1 : 0;
            }
            code.Segments.append(counts);
        }
        if (code.Used()) {
            result.Overall += n;
            for (qsizetype k = 0; k <= m; ++k)
                result.OverallCoders[k] += code.Coders[k];
            ++result.CodesUsed;
        }
        for (qsizetype v = 0; v < m; ++v)
            result.OverallSegments[v] += code.Segments[v];
        result.Codes.append(std::move(code));
    }
    std::stable_sort(result.Differences.begin(), result.Differences.end(),
                     [](const TDifference &x, const TDifference &y) {
                         return std::pair(x.Line, x.Column) < std::pair(y.Line, y.Column);
                     });
    return result;
}

} // namespace

TCoderAgreement CompareVersions(const TTagArray &tags, const QStringList &names, const QStringList &texts,
                                int threshold, int threads, const TSpeakerChoice *speakers)
{
    if (names.size() < 2 || names.size() != texts.size() || names.size() > MaxVersions)
        throw EPlatformError(QStringLiteral("Compare two to %1 versions (%2 given)").arg(MaxVersions).arg(names.size()));
    TCoderAgreement out;
    out.Codes = CountedCodes(tags);
    out.Texts = texts;
    // Versions, and then pairs, are independent: each is measured on its own thread.
    // Each thread makes the patterns once: a JIT compile maps executable memory,
    // which makes threads queue on each other.
    std::vector<TUncodedText> uncoded(size_t(texts.size()));
    const int count = int(texts.size());
    std::atomic<int> next{0};
    OnThreads(std::min(count, threads > 0 ? threads : QThread::idealThreadCount()), threads, [&](int) {
        TUncoder uncoder(out.Codes);
        for (int v = next++; v < count; v = next++)
            uncoded[size_t(v)] = uncoder(texts[v]);
    });
    out.Uncoded.reserve(texts.size());
    for (TUncodedText &u : uncoded)
        out.Uncoded.append(std::move(u));
    for (qsizetype v = 1; v < names.size(); ++v)
        checkSameText(names[0], out.Uncoded[0].Text, names[v], out.Uncoded[v].Text);
    const TextPlaces places(out.Uncoded[0].Text);
    // Restricted to some speakers: what is measured is each version clipped to
    // their turns; the versions kept for adjudication stay whole.
    QList<TUncodedText> clipped = out.Uncoded;
    std::vector<char> outside;
    if (speakers) {
        TSpeakerTurns turns(speakers->Pattern);
        turns.Scan(out.Uncoded[0].Text);
        const TRanges within = turns.TextOf(speakers->Speakers);
        outside.assign(size_t(out.Uncoded[0].Text.size()), 1);
        for (const auto &[b, e] : within)
            std::fill(outside.begin() + b, outside.begin() + e, 0);
        for (TUncodedText &u : clipped)
            for (QList<std::pair<int, int>> &ranges : u.Coded) {
                const TRanges clipped = IntersectRanges(TRanges(ranges.begin(), ranges.end()), within);
                ranges = QList<std::pair<int, int>>(clipped.begin(), clipped.end());
            }
    }
    QList<int> every;
    for (int v = 0; v < names.size(); ++v)
        every.append(v);
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            out.PairOf.append({i, j});
    // Two versions make one pair: the whole measure. The whole, the longest, goes first.
    const int pairs = names.size() == 2 ? 0 : int(out.PairOf.size());
    std::vector<TAgreement> measured(size_t(pairs) + 1);
    OnThreads(pairs + 1, threads, [&](int p) {
        measured[size_t(p)] = p == 0 ? measure(out.Codes, clipped, places, names, every, threshold, outside)
                                     : measure(out.Codes, clipped, places, names,
                                               {out.PairOf[p - 1].first, out.PairOf[p - 1].second}, threshold,
                                               outside);
    });
    out.All = std::move(measured[0]);
    if (pairs == 0)
        out.Pairs.append(out.All);
    for (int p = 1; p <= pairs; ++p)
        out.Pairs.append(std::move(measured[size_t(p)]));
    return out;
}

TAgreement CompareCoders(const TTagArray &tags, const QString &firstName, const QString &firstText,
                         const QString &secondName, const QString &secondText, int threshold)
{
    // With just two versions, All is the pair's own measure, so its Counts and Overall are filled.
    return CompareVersions(tags, {firstName, secondName}, {firstText, secondText}, threshold).All;
}
