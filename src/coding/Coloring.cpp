#include "coding/Coloring.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"

namespace {

using Match = std::pair<int, int>; // start, end

// Tags made of plain characters only: a search then looks no further than the
// end tag it finds, so one that starts after a match is decided by the text from
// there on, and an edit needs no search before the last match ahead of it.
bool plainTag(const QByteArray &tag)
{
    for (char c : tag)
        if (std::strchr(".*+?()[]{}|^$\\", c) && c != '\0')
            return false;
    return true;
}

// Where the search after a match starts: one further after an empty one.
int nextStart(const Match &m) { return m.first == m.second ? m.second + 1 : m.second; }

} // namespace

struct TColorer::Pattern {
    int code = -1; // index in the code list; -1 for the tag marks
    int color = -1;
    bool mark = false;
    bool local = true;
    bool failed = false;
    TRegExpr re;
    std::vector<Match> matches;
    // For a plain pattern: its begin tag alone, and from where on the text holds
    // no begin tag after the last match (INT_MAX: not known to be so).
    TRegExpr begin;
    int beginLength = 0;
    int clearFrom = INT_MAX;
    Pattern(const QString &pattern, const QString &beginTag, int code, int color, bool mark, bool local)
        : code(code), color(color), mark(mark), local(local), re(pattern, true), begin(beginTag, true),
          beginLength(int(beginTag.size()))
    {
    }
    // Looks for a begin tag from the end of the last match on; none starts
    // before known (the text from the last match up to there holds none).
    void findClear(const QString &text, int known = 0)
    {
        clearFrom = INT_MAX;
        if (!local || failed)
            return;
        const int from = matches.empty() ? 0 : nextStart(matches.back());
        try {
            if (!begin.ExecFrom(text, std::max(from, known)))
                clearFrom = from;
        } catch (const ERegExpr &) {
        }
        begin.Forget();
    }
};

TColorer::TColorer(const TTagArray &tags)
{
    for (int i = 0; i < tags.size(); ++i) {
        const TTagInfo &tag = tags[i];
        if (IsBlank(tag.BeginTag))
            continue;
        patterns.push_back(std::make_unique<Pattern>(FromAnsi(tag.BeginTag + "(.*?)" + tag.EndTag),
                                                     FromAnsi(tag.BeginTag), i, tag.Color, false,
                                                     plainTag(tag.BeginTag) && plainTag(tag.EndTag)));
    }
    patterns.push_back(std::make_unique<Pattern>(QStringLiteral("<.*?>"), QStringLiteral("<"), -1, -1, true, true));
}

TColorer::~TColorer() = default;

void TColorer::fail(Pattern &p, const QString &message)
{
    p.failed = true;
    p.matches.clear();
    if (p.code >= 0)
        errors.push_back({p.code, message});
}

// Searches p from start on into found. Once a match starts after stopAfter, the
// old matches from oldFrom on (shifted by delta) are looked at: when one is the
// same match, the rest would be the same too; rejoin is then its index (else the
// number of old matches).
void TColorer::search(Pattern &p, const QString &text, int start, int stopAfter, int delta, size_t oldFrom,
                       std::vector<Match> &found, size_t &rejoin)
{
    const std::vector<Match> &old = p.matches;
    rejoin = old.size();
    size_t j = oldFrom;
    try {
        for (bool hit = p.re.ExecFrom(text, start); hit; hit = p.re.ExecNext()) {
            const Match m{p.re.MatchPos(0), p.re.MatchPos(0) + p.re.MatchLen(0)};
            if (m.first > stopAfter) {
                while (j < old.size() && old[j].first + delta < m.first)
                    ++j;
                if (j < old.size() && old[j].first + delta == m.first && old[j].second + delta == m.second) {
                    rejoin = j;
                    break;
                }
            }
            found.push_back(m);
        }
    } catch (const ERegExpr &e) {
        p.re.Forget();
        found.clear();
        fail(p, e.message());
        return;
    }
    p.re.Forget();
}

void TColorer::Scan(const QString &text, const TProgress &progress)
{
    const qint64 length = text.size(), total = qint64(patterns.size()) * length;
    qint64 done = 0;
    held.clear();
    for (auto &p : patterns) {
        if (progress)
            progress(done, total);
        done += length;
        p->matches.clear();
        if (p->failed || IsBlank(text))
            continue;
        std::vector<Match> found;
        size_t rejoin = 0;
        search(*p, text, 0, INT_MAX, 0, 0, found, rejoin);
        if (!p->failed)
            p->matches = std::move(found);
        // Where the text holds no more begin tags is looked for at the first edit:
        // a document only coloured never needs it.
        p->clearFrom = INT_MAX;
    }
    runs = flatten(0, int(text.size()));
    if (progress)
        progress(total, total);
}

std::pair<int, int> TColorer::Update(const QString &text, int from, int removed, int added)
{
    if (IsBlank(text)) {
        for (auto &p : patterns)
            p->matches.clear();
        runs.clear();
        held.clear();
        return {0, int(text.size())};
    }
    const int delta = added - removed;
    const int size = int(text.size());
    // An old position in the new text; one inside what was removed goes to its start.
    auto map = [&](int x) { return x < from ? x : x >= from + removed ? x + delta : from; };
    int lo = from, hi = from + added;
    // A held stretch grows with what is typed inside it and moves with what comes
    // before it; one whose first or last character goes is coloured from the text again.
    for (size_t i = 0; i < held.size();) {
        Held &h = held[i];
        const bool cut = removed > 0 && ((from <= h.from && h.from < from + removed) ||
                                         (from <= h.to - 1 && h.to - 1 < from + removed));
        if (cut) {
            lo = std::min(lo, map(h.from));
            hi = std::max(hi, map(h.to));
            held.erase(held.begin() + ptrdiff_t(i));
            continue;
        }
        if (from <= h.from) {
            h.from += delta;
            h.to += delta;
        } else if (from < h.to) {
            h.to += delta;
        }
        ++i;
    }
    for (auto &pp : patterns) {
        Pattern &p = *pp;
        if (p.failed)
            continue;
        std::vector<Match> &old = p.matches;
        const size_t keep = p.local ? size_t(std::partition_point(old.begin(), old.end(),
                                                                  [&](const Match &m) { return m.second < from; }) -
                                             old.begin())
                                    : 0;
        const int restart = keep ? nextStart(old[keep - 1]) : 0;
        const size_t after = size_t(
            std::partition_point(old.begin(), old.end(), [&](const Match &m) { return m.first <= from + removed; }) -
            old.begin());
        std::vector<Match> found;
        size_t rejoin = 0;
        // No begin tag after the last match (before the edit): only one that the
        // edit itself makes can start a new match.
        const int clear = p.clearFrom <= from ? std::max(p.clearFrom, from - p.beginLength + 1) : 0;
        const int start = keep == old.size() && clear > 0 ? std::max(restart, clear) : restart;
        // Such a begin tag starts before the end of what was added; when there is
        // none, nothing after the edit needs a search (typing early in a long text
        // would otherwise search all of the rest for codes not used there).
        if (keep == old.size() && clear > 0) {
            const int window = std::min(size, from + added + p.beginLength - 1) - start;
            bool made = true;
            try {
                made = window > 0 && p.begin.ExecFrom(text.mid(start, window), 0);
            } catch (const ERegExpr &) {
            }
            p.begin.Forget();
            if (!made)
                continue;
        }
        search(p, text, start, from + added, delta, std::max(after, keep), found, rejoin);
        if (p.failed) {
            lo = 0;
            hi = size;
            continue;
        }
        // What changed: the new matches against the old ones they replace, less
        // the ones that stayed the same at either end.
        std::vector<Match> was;
        was.reserve(rejoin - keep);
        for (size_t i = keep; i < rejoin; ++i)
            was.push_back({map(old[i].first), map(old[i].second)});
        size_t head = 0;
        while (head < was.size() && head < found.size() && was[head] == found[head])
            ++head;
        size_t tail = 0;
        while (tail < was.size() - head && tail < found.size() - head &&
               was[was.size() - 1 - tail] == found[found.size() - 1 - tail])
            ++tail;
        for (size_t i = head; i < was.size() - tail; ++i) {
            lo = std::min(lo, was[i].first);
            hi = std::max(hi, was[i].second);
        }
        for (size_t i = head; i < found.size() - tail; ++i) {
            lo = std::min(lo, found[i].first);
            hi = std::max(hi, found[i].second);
        }
        // In place: the matches before stay, the tail moves by delta.
        const bool sameTail = rejoin < old.size();
        const size_t replaced = rejoin - keep;
        if (found.size() > replaced)
            old.insert(old.begin() + ptrdiff_t(rejoin), found.size() - replaced, Match{});
        else
            old.erase(old.begin() + ptrdiff_t(keep + found.size()), old.begin() + ptrdiff_t(rejoin));
        std::copy(found.begin(), found.end(), old.begin() + ptrdiff_t(keep));
        if (delta)
            for (size_t i = keep + found.size(); i < old.size(); ++i)
                old[i] = {old[i].first + delta, old[i].second + delta};
        if (sameTail && p.clearFrom != INT_MAX)
            p.clearFrom += delta; // after the last match, which stayed
        else
            p.findClear(text, clear);
    }
    lo = std::clamp(lo, 0, size);
    hi = std::clamp(hi, lo, size);
    splice(lo, hi, delta);
    return {lo, hi};
}

// The runs before lo and after hi (in the new text) stay, shifted by delta; the
// stretch between is worked out again. In place, so that an edit costs what lies after it.
void TColorer::splice(int lo, int hi, int delta)
{
    const int oldHi = hi - delta;
    const size_t first = FirstRunAfter(runs, lo);
    size_t last = FirstRunAfter(runs, oldHi);
    TColorRuns middle;
    if (first < runs.size() && runs[first].start < lo)
        middle.push_back({runs[first].start, lo - runs[first].start, runs[first].color, runs[first].mark});
    for (const TColorRun &r : flatten(lo, hi))
        middle.push_back(r);
    if (last < runs.size() && runs[last].start < oldHi) {
        const TColorRun &r = runs[last];
        middle.push_back({oldHi + delta, r.end() - oldHi, r.color, r.mark});
        ++last;
    }
    const ptrdiff_t grow = ptrdiff_t(middle.size()) - ptrdiff_t(last - first);
    if (grow > 0)
        runs.insert(runs.begin() + ptrdiff_t(last), size_t(grow), TColorRun{});
    else
        runs.erase(runs.begin() + ptrdiff_t(first + middle.size()), runs.begin() + ptrdiff_t(last));
    std::copy(middle.begin(), middle.end(), runs.begin() + ptrdiff_t(first));
    if (delta)
        for (size_t i = first + middle.size(); i < runs.size(); ++i)
            runs[i].start += delta;
    // Neighbours that now look alike become one run.
    const size_t from0 = first > 0 ? first - 1 : 0;
    size_t to0 = std::min(runs.size(), first + middle.size() + 1);
    for (size_t i = from0; i + 1 < to0;) {
        if (runs[i].end() == runs[i + 1].start && runs[i].sameLook(runs[i + 1])) {
            runs[i].length += runs[i + 1].length;
            runs.erase(runs.begin() + ptrdiff_t(i + 1));
            --to0;
        } else if (runs[i + 1].length <= 0) {
            runs.erase(runs.begin() + ptrdiff_t(i + 1));
            --to0;
        } else {
            ++i;
        }
    }
}

std::pair<int, int> TColorer::Hold(int from, int to, int color)
{
    from = std::max(from, 0);
    if (to <= from)
        return {from, from};
    // The new stretch takes the place of what older ones held of it.
    std::vector<Held> kept;
    for (const Held &h : held) {
        if (h.from < from)
            kept.push_back({h.from, std::min(h.to, from), h.color});
        if (h.to > to)
            kept.push_back({std::max(h.from, to), h.to, h.color});
    }
    kept.push_back({from, to, color});
    std::sort(kept.begin(), kept.end(), [](const Held &a, const Held &b) { return a.from < b.from; });
    held = std::move(kept);
    splice(from, to, 0);
    return {from, to};
}

namespace {

// Where the run of v that starts before j ends: whole words at a time, since
// runs are long and cells small.
template <typename T>
size_t runEnd(const T *cell, size_t j, size_t n, T v)
{
    constexpr size_t perWord = sizeof(std::uint64_t) / sizeof(T);
    std::uint64_t all = 0;
    for (size_t k = 0; k < perWord; ++k)
        all = all << (8 * sizeof(T)) | v;
    for (std::uint64_t word; j + perWord <= n; j += perWord) {
        std::memcpy(&word, cell + j, sizeof word);
        if (word != all)
            break;
    }
    while (j < n && cell[j] == v)
        ++j;
    return j;
}

} // namespace

// The runs of [from, to) from every pattern's matches: each cell of the stretch
// gets the latest code whose match covers it (codes painted in list order, later
// over earlier) and a bit for a tag mark; then equal cells become runs. Linear in
// the stretch and in what the matches cover, whatever their number; a block of
// cells at a time, so that a long document needs no second copy of its length.
template <typename T>
TColorRuns TColorer::paint(int from, int to) const
{
    constexpr T markBit = T(1) << (8 * sizeof(T) - 1);
    constexpr int blockCells = 1 << 16;
    std::vector<T> cell(size_t(std::min(to - from, blockCells)));
    // Per pattern, the first match that may still reach into the block.
    std::vector<size_t> next(patterns.size());
    for (size_t k = 0; k < patterns.size(); ++k) {
        const std::vector<Match> &m = patterns[k]->matches;
        next[k] = size_t(std::partition_point(m.begin(), m.end(), [from](const Match &x) { return x.second <= from; }) -
                         m.begin());
    }
    TColorRuns out;
    for (int b0 = from; b0 < to; b0 += blockCells) {
        const int b1 = std::min(to, b0 + blockCells);
        const size_t n = size_t(b1 - b0);
        std::fill(cell.begin(), cell.begin() + ptrdiff_t(n), T(0));
        auto each = [&](size_t k, auto &&fill) {
            const std::vector<Match> &m = patterns[k]->matches;
            size_t i = next[k];
            while (i < m.size() && m[i].second <= b0)
                ++i;
            next[k] = i;
            for (; i < m.size() && m[i].first < b1; ++i) {
                const int b = std::max(m[i].first, b0), e = std::min(m[i].second, b1);
                if (b < e)
                    fill(cell.data() + (b - b0), cell.data() + (e - b0));
            }
        };
        for (size_t k = 0; k < patterns.size(); ++k)
            if (!patterns[k]->mark)
                each(k, [v = T(k + 1)](T *b, T *e) { std::fill(b, e, v); });
        for (size_t k = 0; k < patterns.size(); ++k)
            if (patterns[k]->mark)
                each(k, [](T *b, T *e) {
                    for (; b != e; ++b)
                        *b |= markBit;
                });
        for (size_t i = 0; i < n;) {
            const T v = cell[i];
            const size_t j = runEnd(cell.data(), i + 1, n, v);
            const T code = T(v & ~markBit);
            const TColorRun r{b0 + int(i), int(j - i), code ? patterns[code - 1]->color : -1, (v & markBit) != 0};
            i = j;
            if (r.color == -1 && !r.mark)
                continue;
            if (!out.empty() && out.back().end() == r.start && out.back().sameLook(r))
                out.back().length += r.length;
            else
                out.push_back(r);
        }
    }
    return out;
}

TColorRuns TColorer::flatten(int from, int to) const
{
    if (to <= from)
        return {};
    // The smallest cell that holds every code's number and the mark bit.
    TColorRuns out = patterns.size() < 0x7f     ? paint<std::uint8_t>(from, to)
                      : patterns.size() < 0x7fff ? paint<std::uint16_t>(from, to)
                                                 : paint<std::uint32_t>(from, to);
    if (held.empty())
        return out;
    // Held stretches over the rest, in their one colour without marks.
    TColorRuns pieces;
    size_t h = size_t(std::partition_point(held.begin(), held.end(), [from](const Held &x) { return x.to <= from; }) -
                      held.begin());
    const size_t firstHeld = h;
    for (const TColorRun &r : out) {
        while (h < held.size() && held[h].to <= r.start)
            ++h;
        int at = r.start;
        for (size_t k = h; k < held.size() && held[k].from < r.end() && at < r.end(); ++k) {
            if (held[k].from > at)
                pieces.push_back({at, held[k].from - at, r.color, r.mark});
            at = std::max(at, held[k].to);
        }
        if (at < r.end())
            pieces.push_back({at, r.end() - at, r.color, r.mark});
    }
    for (size_t k = firstHeld; k < held.size() && held[k].from < to; ++k) {
        const int b = std::max(held[k].from, from), e = std::min(held[k].to, to);
        if (b < e && held[k].color != -1)
            pieces.push_back({b, e - b, held[k].color, false});
    }
    std::sort(pieces.begin(), pieces.end(), [](const TColorRun &x, const TColorRun &y) { return x.start < y.start; });
    TColorRuns joined;
    for (const TColorRun &r : pieces) {
        if (!joined.empty() && joined.back().end() == r.start && joined.back().sameLook(r))
            joined.back().length += r.length;
        else
            joined.push_back(r);
    }
    return joined;
}

TColoring ComputeColoring(const QString &text, const TTagArray &tags)
{
    TColorer c(tags);
    c.Scan(text);
    return {c.Runs(), c.Errors()};
}

QString DescribeColoring(const QString &text, const TColoring &coloring)
{
    auto visible = [](QStringView s) {
        QString out;
        for (QChar c : s) {
            if (c == u'\r')
                out += QLatin1String("\\r");
            else if (c == u'\n')
                out += QLatin1String("\\n");
            else if (c == u'\t')
                out += QLatin1String("\\t");
            else if (c == u'\\')
                out += QLatin1String("\\\\");
            else
                out += c;
        }
        return out;
    };
    QString out;
    for (const TColorRun &r : coloring.runs) {
        const QString color = r.color < 0 ? QStringLiteral("-------")
                                           : QStringLiteral("#%1").arg(ColorFromNumber(r.color).rgb() & 0xffffff, 6,
                                                                        16, QLatin1Char('0'));
        out += QStringLiteral("%1 %2 %3 %4 %5\n")
                   .arg(r.start, 6)
                   .arg(r.length, 5)
                   .arg(color)
                   .arg(r.mark ? QStringLiteral("small") : QStringLiteral("     "))
                   .arg(visible(QStringView(text).mid(r.start, r.length)));
    }
    for (const TColoringError &e : coloring.errors)
        out += QStringLiteral("error in code %1: %2\n").arg(e.code).arg(e.message);
    return out;
}
