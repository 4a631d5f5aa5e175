#include "study/Agreement.h"

#include <algorithm>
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

std::vector<char> mark(qsizetype size, const QList<std::pair<int, int>> &ranges)
{
    std::vector<char> on(size, 0);
    for (const auto &[b, e] : ranges)
        std::fill(on.begin() + b, on.begin() + e, 1);
    return on;
}

} // namespace

TAgreement CompareCoders(const TTagArray &tags, const QString &firstName, const QString &firstText,
                         const QString &secondName, const QString &secondText)
{
    const TTagArray codes = CountedCodes(tags);
    const TUncodedText first = UncodeText(firstText, codes);
    const TUncodedText second = UncodeText(secondText, codes);
    checkSameText(firstName, first.Text, secondName, second.Text);

    const QString &text = first.Text;
    const TextPlaces places(text);
    TAgreement result;
    result.First = firstName;
    result.Second = secondName;
    result.Units = places.Units(0, text.size());
    for (qsizetype c = 0; c < codes.size(); ++c) {
        TAgreementCode code;
        code.Name = codes[c].Name;
        code.TagText = codes[c].BeginTag + "..." + codes[c].EndTag;
        code.ColorHex = codes[c].ColorHex;
        const std::vector<char> a = mark(text.size(), first.Coded[c]);
        const std::vector<char> b = mark(text.size(), second.Coded[c]);
        TAgreementCounts &n = code.Counts;
        qsizetype run = 0; // start of the current stretch of one kind
        for (qsizetype i = 0; i <= text.size(); ++i) {
            const int kind = i < text.size() ? a[i] + 2 * b[i] : -1;
            if (i < text.size() && isUnit(text, i)) {
                switch (kind) {
                case 0: ++n.Neither; break;
                case 1: ++n.FirstOnly; break;
                case 2: ++n.SecondOnly; break;
                default: ++n.Both;
                }
            }
            const int before = run < text.size() ? a[run] + 2 * b[run] : -1;
            if (kind == before)
                continue;
            if (before == 1 || before == 2) {
                const auto [line, column] = places.LineColumn(int(run));
                result.Differences.append(
                    {int(c), before, line, column, places.Units(run, i), text.mid(run, i - run)});
            }
            run = i;
        }
        if (code.Used()) {
            result.Overall += n;
            ++result.CodesUsed;
        }
        result.Codes.append(std::move(code));
    }
    std::stable_sort(result.Differences.begin(), result.Differences.end(),
                     [](const TDifference &x, const TDifference &y) {
                         return std::pair(x.Line, x.Column) < std::pair(y.Line, y.Column);
                     });
    return result;
}
