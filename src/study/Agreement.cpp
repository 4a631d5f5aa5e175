#include "study/Agreement.h"

#include <algorithm>
#include <bit>
#include <map>
#include <vector>

#include "platform/Errors.h"
#include "platform/Strings.h"
#include "study/Study.h"

TUncodedText UncodeText(const QString &coded, const TTagArray &codes)
{
    std::vector<char> isTag(coded.size(), 0);
    QList<QList<TSegmentMatch>> found;
    for (const TTagInfo &tag : codes) {
        found.append(FindSegments(coded, tag));
        for (const TSegmentMatch &m : found.back()) {
            std::fill(isTag.begin() + m.Begin, isTag.begin() + m.InnerBegin, 1);
            std::fill(isTag.begin() + m.InnerEnd, isTag.begin() + m.End, 1);
        }
    }
    // at[i]: the index in the text without tags of coded index i.
    std::vector<int> at(coded.size() + 1);
    TUncodedText out;
    out.Text.reserve(coded.size());
    for (qsizetype i = 0; i < coded.size(); ++i) {
        at[i] = int(out.Text.size());
        if (!isTag[i])
            out.Text += coded[i];
    }
    at[coded.size()] = int(out.Text.size());
    out.Source.reserve(out.Text.size() + 1);
    for (qsizetype i = 0; i < coded.size(); ++i)
        if (!isTag[i])
            out.Source.append(int(i));
    out.Source.append(int(coded.size()));
    const QString &text = out.Text;
    for (const QList<TSegmentMatch> &matches : found) {
        QList<std::pair<int, int>> ranges;
        for (const TSegmentMatch &m : matches) {
            int b = at[m.InnerBegin], e = at[m.InnerEnd];
            TrimRange(text, b, e);
            if (b < e)
                ranges.append({b, e});
        }
        out.Coded.append(ranges);
    }
    return out;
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
    const qsizetype m = coders.size() - 1;
    if (m < 2)
        return std::nullopt;
    // The coincidence matrix of values 0 and 1: o01 = sum over units of k (m - k) / (m - 1).
    double n = 0, ones = 0, o01 = 0;
    for (qsizetype k = 0; k <= m; ++k) {
        const double units = double(coders[k]);
        n += units * double(m);
        ones += units * double(k);
        o01 += units * double(k) * double(m - k) / double(m - 1);
    }
    const double expected = ones * (n - ones);
    if (expected <= 0)
        return std::nullopt;
    return 1 - (n - 1) * o01 / expected;
}

QList<qint64> CodedOnly(const QList<qint64> &coders)
{
    QList<qint64> out = coders;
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
    return std::any_of(Coders.begin() + std::min<qsizetype>(1, Coders.size()), Coders.end(),
                       [](qint64 n) { return n > 0; });
}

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
    const qint64 first = c.Both + c.FirstOnly, second = c.Both + c.SecondOnly;
    const qint64 chance = first * second + (n - first) * (n - second);
    const qint64 whole = n * n;
    if (n == 0 || chance == whole)
        return std::nullopt;
    return double((c.Both + c.Neither) * n - chance) / double(whole - chance);
}

namespace {

bool isUnit(const QString &t, qsizetype i)
{
    if (i == 0)
        return true;
    if (t[i] == u'\n' && t[i - 1] == u'\r')
        return false;
    return !(t[i].isLowSurrogate() && t[i - 1].isHighSurrogate());
}

// Lines and columns of positions in one text.
class TextPlaces {
public:
    explicit TextPlaces(const QString &t) : units(t.size() + 1, 0)
    {
        lineStarts.push_back(0);
        for (qsizetype i = 0; i < t.size(); ++i) {
            units[i + 1] = units[i] + (isUnit(t, i) ? 1 : 0);
            const bool lf = t[i] == u'\n';
            const bool cr = t[i] == u'\r' && (i + 1 == t.size() || t[i + 1] != u'\n');
            if (lf || cr)
                lineStarts.push_back(int(i + 1));
        }
    }
    qint64 Units(qsizetype b, qsizetype e) const { return units[e] - units[b]; }
    std::pair<int, int> LineColumn(int pos) const
    {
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
    qsizetype p = 0;
    while (p < a.size() && p < b.size() && a[p] == b[p])
        ++p;
    // Never split a line break or a surrogate pair.
    while (p > 0 && p < a.size() && !isUnit(a, p))
        --p;
    const auto [line, column] = TextPlaces(a).LineColumn(int(p));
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
    const unsigned all = (1u << m) - 1;
    for (qsizetype c = 0; c < codes.size(); ++c) {
        TAgreementCode code;
        code.Name = codes[c].Name;
        code.TagText = codes[c].BeginTag + "..." + codes[c].EndTag;
        code.ColorHex = codes[c].ColorHex;
        code.Coders = QList<qint64>(m + 1, 0);
        std::vector<unsigned> mask(text.size(), 0); // bit v: version v codes the character
        for (qsizetype v = 0; v < m; ++v)
            for (const auto &[b, e] : uncoded[versions[v]].Coded[c])
                for (int i = b; i < e; ++i)
                    mask[i] |= 1u << v;
        // Left out: neither counted nor a difference, and it ends a stretch.
        if (!outside.empty())
            for (qsizetype i = 0; i < text.size(); ++i)
                if (outside[size_t(i)])
                    mask[i] = ~0u;
        TAgreementCounts &n = code.Counts;
        qsizetype run = 0; // start of the current stretch of one kind
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const bool end = i == text.size();
            const unsigned kind = end ? ~0u : mask[i];
            if (!end && kind != ~0u && isUnit(text, i)) {
                ++code.Coders[std::popcount(kind)];
                if (m == 2) {
                    switch (kind) {
                    case 0: ++n.Neither; break;
                    case 1: ++n.FirstOnly; break;
                    case 2: ++n.SecondOnly; break;
                    default: ++n.Both;
                    }
                }
            }
            const unsigned before = run < text.size() ? mask[run] : ~0u;
            if (kind == before)
                continue;
            if (before != 0 && before != all && before != ~0u) {
                const auto [line, column] = places.LineColumn(int(run));
                TDifference d{int(c), 0, line, column, places.Units(run, i), text.mid(run, i - run), {}, int(run),
                              int(i)};
                for (qsizetype v = 0; v < m; ++v)
                    if (before & (1u << v))
                        d.Coders.append(int(v + 1));
                d.Coder = d.Coders.size() == 1 ? d.Coders[0] : 0;
                result.Differences.append(std::move(d));
            }
            run = i;
        }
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
                                int threshold, const TSpeakerChoice *speakers)
{
    // A version is a bit of a 32-bit mask, and all bits set marks the end.
    if (names.size() < 2 || names.size() != texts.size() || names.size() > 31)
        throw EPlatformError(QStringLiteral("Compare two to 31 versions (%1 given)").arg(names.size()));
    TCoderAgreement out;
    out.Codes = CountedCodes(tags);
    out.Texts = texts;
    for (const QString &t : texts)
        out.Uncoded.append(UncodeText(t, out.Codes));
    for (qsizetype v = 1; v < names.size(); ++v)
        checkSameText(names[0], out.Uncoded[0].Text, names[v], out.Uncoded[v].Text);
    const TextPlaces places(out.Uncoded[0].Text);
    // Restricted to some speakers: what is measured is each version clipped to
    // their turns; the versions kept for adjudication stay whole.
    QList<TUncodedText> measured = out.Uncoded;
    std::vector<char> outside;
    if (speakers) {
        TSpeakerTurns turns(speakers->Pattern);
        turns.Scan(out.Uncoded[0].Text);
        const TRanges within = turns.TextOf(speakers->Speakers);
        outside.assign(size_t(out.Uncoded[0].Text.size()), 1);
        for (const auto &[b, e] : within)
            std::fill(outside.begin() + b, outside.begin() + e, 0);
        for (TUncodedText &u : measured)
            for (QList<std::pair<int, int>> &ranges : u.Coded) {
                const TRanges clipped = IntersectRanges(TRanges(ranges.begin(), ranges.end()), within);
                ranges = QList<std::pair<int, int>>(clipped.begin(), clipped.end());
            }
    }
    QList<int> every;
    for (int v = 0; v < names.size(); ++v)
        every.append(v);
    out.All = measure(out.Codes, measured, places, names, every, threshold, outside);
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j) {
            // Two versions make one pair: the one just measured.
            out.Pairs.append(names.size() == 2 ? out.All
                                               : measure(out.Codes, measured, places, names, {i, j}, threshold, outside));
            out.PairOf.append({i, j});
        }
    return out;
}

TAgreement CompareCoders(const TTagArray &tags, const QString &firstName, const QString &firstText,
                         const QString &secondName, const QString &secondText, int threshold)
{
    return CompareVersions(tags, {firstName, secondName}, {firstText, secondText}, threshold).All;
}
