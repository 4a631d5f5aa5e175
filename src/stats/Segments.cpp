#include "stats/Segments.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QStringView>

#include <algorithm>
#include <cstring>
#include <functional>

#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"

namespace {

// Tags without pattern characters match literally: the segment pattern then finds
// the first begin tag from where the scan stands and the first end tag after it,
// which a plain search does faster and can start anywhere. Parentheses in a begin
// tag are literal once it holds a "(" (SegmentPattern escapes them).
bool literalTags(const TTagInfo &tag)
{
    static const QByteArray meta = "\\.[]{}*+?|^$";
    const auto hasMeta = [](const QByteArray &s, const QByteArray &chars) {
        return std::any_of(s.cbegin(), s.cend(), [&](char c) { return chars.contains(c); });
    };
    if (hasMeta(tag.BeginTag, meta) || (tag.BeginTag.contains(')') && !tag.BeginTag.contains('(')))
        return false;
    return !hasMeta(tag.EndTag, meta + "()");
}

qsizetype commonPrefix(const QChar *a, const QChar *b, qsizetype n)
{
    constexpr qsizetype block = 2048;
    qsizetype i = 0;
    while (i + block <= n && std::memcmp(a + i, b + i, block * sizeof(QChar)) == 0)
        i += block;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

// Equal characters at the ends of a and b, at most n.
qsizetype commonSuffix(const QChar *aEnd, const QChar *bEnd, qsizetype n)
{
    constexpr qsizetype block = 2048;
    qsizetype i = 0;
    while (i + block <= n && std::memcmp(aEnd - i - block, bEnd - i - block, block * sizeof(QChar)) == 0)
        i += block;
    while (i < n && aEnd[-i - 1] == bEnd[-i - 1])
        ++i;
    return i;
}

// A plain text searched for with the pattern engine's own fast search (JIT), which
// beats a hand-written loop.
class TLiteralSearch {
public:
    explicit TLiteralSearch(const QString &needle) : size(needle.size())
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(needle.utf16()), PCRE2_SIZE(needle.size()),
                             PCRE2_LITERAL, &error, &offset, nullptr);
        if (!code)
            throw std::bad_alloc();
        jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
        match = pcre2_match_data_create(1, nullptr);
        if (!match) {
            pcre2_code_free(code);
            throw std::bad_alloc();
        }
    }
    ~TLiteralSearch()
    {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
    TLiteralSearch(const TLiteralSearch &) = delete;
    TLiteralSearch &operator=(const TLiteralSearch &) = delete;

    // The first occurrence that starts at or after from and ends by end, or -1.
    qsizetype Find(QStringView text, qsizetype from, qsizetype end) const
    {
        end = std::min(end, text.size());
        if (from + size > end)
            return -1;
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
        ClearVectorState();
        const int rc = jit ? pcre2_jit_match(code, subject, PCRE2_SIZE(end), PCRE2_SIZE(from), 0, match, nullptr)
                           : pcre2_match(code, subject, PCRE2_SIZE(end), PCRE2_SIZE(from), 0, match, nullptr);
        return rc < 0 ? -1 : qsizetype(pcre2_get_ovector_pointer(match)[0]);
    }

private:
    qsizetype size;
    pcre2_code *code = nullptr;
    pcre2_match_data *match = nullptr;
    bool jit = false;
};

bool isSentenceEnd(QChar c)
{
    switch (c.unicode()) {
    case u'.': case u'!': case u'?': case u';': case u'\r': case u'\n':
    case u'\u3002': case u'\uFF01': case u'\uFF1F': case u'\uFF1B': case u'\u2026':
        return true;
    default:
        return false;
    }
}

// A cut never splits a surrogate pair.
qsizetype cutAt(const QString &s, qsizetype at)
{
    if (at > 0 && at < s.size() && s[at].isLowSurrogate() && s[at - 1].isHighSurrogate())
        return at + 1;
    return at;
}

} // namespace

TSegmentContext SegmentContext(const QString &text, int start, int length)
{
    constexpr int reach = 80, half = 40, longest = 200;
    const qsizetype size = text.size();
    const qsizetype segStart = std::clamp<qsizetype>(start, 0, size);
    qsizetype segEnd = std::clamp<qsizetype>(qsizetype(start) + std::max(length, 0), segStart, size);
    bool cutSegment = false;
    if (segEnd - segStart > longest) {
        segEnd = cutAt(text, segStart + longest);
        cutSegment = true;
    }

    // Back to the start of the sentence, or about half the reach.
    qsizetype from = segStart;
    while (from > 0 && segStart - from < reach && !isSentenceEnd(text[from - 1]))
        --from;
    bool cutBefore = false;
    if (from > 0 && !isSentenceEnd(text[from - 1])) {
        from = segStart - half;
        // Start at a word where there are words.
        if (text[from - 1].unicode() > 32)
            while (from < segStart && text[from].unicode() > 32 && segStart - from > half - 10)
                ++from;
        from = cutAt(text, from);
        cutBefore = true;
    }
    while (from < segStart && text[from].unicode() <= 32)
        ++from;
    // On to the sentence's end.
    qsizetype to = segEnd;
    if (!cutSegment) {
        while (to < size && to - segEnd < reach && !isSentenceEnd(text[to]))
            ++to;
        if (to < size && text[to].unicode() > 32 && isSentenceEnd(text[to]))
            ++to; // the full stop belongs to the sentence
    }
    bool cutAfter = cutSegment;
    if (!cutSegment && to < size && to - segEnd >= reach) {
        to = cutAt(text, segEnd + half);
        cutAfter = true;
    }
    while (to > segEnd && text[to - 1].unicode() <= 32)
        --to;

    TSegmentContext c;
    const QString ellipsis(QChar(0x2026));
    c.Text.reserve(to - from + 2);
    if (cutBefore)
        c.Text += ellipsis;
    c.Mark = int(c.Text.size() + (segStart - from));
    c.MarkLength = int(segEnd - segStart);
    c.Text += QStringView(text).mid(from, to - from);
    if (cutAfter)
        c.Text += ellipsis;
    for (QChar &ch : c.Text)
        if (ch.unicode() < 32)
            ch = u' ';
    return c;
}

void TLineTable::Reset(const QString &text)
{
    starts.assign(1, 0);
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        starts.push_back(int(i + 1));
}

void TLineTable::Update(const QString &text, int from, int oldEnd, int newEnd)
{
    // A line starts after an LF: those whose LF lay in [from, oldEnd) are gone.
    const auto first = std::upper_bound(starts.begin(), starts.end(), from);
    const auto last = std::upper_bound(first, starts.end(), oldEnd);
    std::vector<int> added;
    const QStringView changed = QStringView(text).mid(from, newEnd - from);
    for (qsizetype i = changed.indexOf(u'\n'); i >= 0; i = changed.indexOf(u'\n', i + 1))
        added.push_back(int(from + i + 1));
    const int delta = newEnd - oldEnd;
    for (auto it = last; it != starts.end(); ++it)
        *it += delta;
    const auto at = starts.erase(first, last);
    starts.insert(at, added.begin(), added.end());
}

std::pair<int, int> TLineTable::LineColumn(int position) const
{
    // Asked in text order most of the time: a few lines on from the last answer.
    size_t line = hint < starts.size() && starts[hint] <= position ? hint : 0;
    for (int steps = 0; line + 1 < starts.size() && starts[line + 1] <= position; ++line) {
        if (++steps == 8) {
            line = size_t(std::upper_bound(starts.begin() + line, starts.end(), position) - starts.begin()) - 1;
            break;
        }
    }
    hint = line;
    return {int(line) + 1, position - starts[line] + 1};
}

struct TSegmentIndex::Code {
    bool literal = false;
    QString begin, end; // literal tags
    std::unique_ptr<TLiteralSearch> findBegin, findEnd; // for tags that are not empty
    QString pattern;    // otherwise
    QString error;
    TSegmentList matches; // every match in text order, blank ones too
    int count = 0;
    // After the last match: the first begin tag (which has no end tag after it),
    // NoBegin when there is none, Unknown when not known.
    static constexpr qsizetype NoBegin = -1, Unknown = -2;
    qsizetype tailBegin = Unknown;

    enum class Found { Match, None, NotBefore };

    // Where the scan goes on after a match: its end, one further after an empty one.
    static qsizetype nextFrom(const TSegment &m) { return m.Start + m.Length + (m.Length == 0 ? 1 : 0); }

    // The next match of begin(.*?)end from `from`, as the pattern engine finds it.
    // With limit >= 0 only a begin tag that starts before limit counts. When the
    // first begin tag has no end tag after it, no later one has: None.
    Found nextLiteral(QStringView text, qsizetype from, qsizetype limit, qsizetype &b, qsizetype &e) const
    {
        b = NoBegin;
        if (from > text.size())
            return Found::None;
        if (begin.isEmpty()) {
            b = from;
        } else {
            b = findBegin->Find(text, from, limit >= 0 ? limit + begin.size() - 1 : text.size());
            if (b < 0)
                return limit >= 0 ? Found::NotBefore : Found::None; // b is NoBegin
        }
        e = findFirst(text, b + begin.size(), text.size());
        return e < 0 ? Found::None : Found::Match;
    }

    // The first end tag in [from, to).
    qsizetype findFirst(QStringView text, qsizetype from, qsizetype to) const
    {
        if (end.isEmpty())
            return from <= to ? from : -1;
        return findEnd->Find(text, from, to);
    }

    static TSegment makeMatch(const QString &text, qsizetype start, qsizetype length, qsizetype groupStart,
                              qsizetype groupLength)
    {
        TSegment m;
        m.Start = int(start);
        m.Length = int(length);
        qsizetype b = groupStart, e = groupStart + groupLength;
        TrimRange(text, b, e);
        m.TextStart = int(b);
        m.TextLength = int(e - b);
        if (e > b)
            m.Text = QStringView(text).mid(b, e - b);
        return m;
    }

    void scanAll(const QString &text)
    {
        matches.clear();
        error.clear();
        if (literal) {
            qsizetype from = 0, b = 0, e = 0;
            while (nextLiteral(text, from, -1, b, e) == Found::Match) {
                matches.push_back(makeMatch(text, b, e + end.size() - b, b + begin.size(), e - b - begin.size()));
                from = nextFrom(matches.back());
            }
            tailBegin = b;
            return;
        }
        try {
            TRegExpr re(pattern);
            if (!re.Exec(text))
                return;
            do {
                matches.push_back(makeMatch(text, re.MatchPos(0), re.MatchLen(0), re.MatchPos(1), re.MatchLen(1)));
            } while (re.ExecNext());
        } catch (const ERegExpr &err) {
            matches.clear();
            error = err.message();
        }
    }

    // The literal scan from the last match before the changed stretch [p, newEnd)
    // of text until it stands where the old scan stood, behind the stretch; the old
    // matches from there on only move. What the old scan learnt about the unchanged
    // text before the stretch spares searching it again. Returns the characters
    // searched.
    qint64 update(const QString &text, qsizetype p, qsizetype oldEnd, qsizetype newEnd, quint32 &nextId)
    {
        const qsizetype delta = newEnd - oldEnd;
        TSegmentList old = std::move(matches);
        matches.clear();
        // Matches that end before the stretch were found from text that is still there.
        const auto kept = std::partition_point(old.begin(), old.end(),
                                               [&](const TSegment &m) { return m.Start + m.Length <= p; });
        matches.assign(std::make_move_iterator(old.begin()), std::make_move_iterator(kept));
        const qsizetype restart = matches.empty() ? 0 : nextFrom(matches.back());
        const qsizetype oldTail = tailBegin;
        // Begin tags that start before this lie wholly in the unchanged text.
        const qsizetype unchanged = p - begin.size() + 1;
        qsizetype from = restart;
        qint64 scanned = 0;
        const auto add = [&](TSegment m) {
            m.Id = nextId++;
            from = nextFrom(m);
            matches.push_back(std::move(m));
        };
        if (kept != old.end()) {
            // The old scan found no begin tag from restart up to the next old match.
            from = std::max(restart, std::min<qsizetype>(kept->Start, unchanged));
        } else if (oldTail == NoBegin || oldTail >= unchanged) {
            from = std::max(restart, unchanged);
        } else if (oldTail >= 0) {
            // The old text's last begin tag had no end tag after it: one can only
            // have come with the stretch.
            const qsizetype eFrom = std::max(oldTail + begin.size(), p - end.size() + 1);
            const qsizetype eTo = newEnd + end.size() - 1;
            const qsizetype e = findFirst(text, eFrom, eTo);
            scanned += std::max<qsizetype>(std::min(eTo, text.size()) - eFrom, 0);
            if (e < 0) {
                tailBegin = oldTail;
                return scanned;
            }
            add(makeMatch(text, oldTail, e + end.size() - oldTail, oldTail + begin.size(),
                          e - oldTail - begin.size()));
        }
        while (true) {
            if (from >= newEnd) {
                // The old scan searched from some point at or before `from` (less
                // delta) and found its next match at or after it: from here the two
                // scans read the same text and find the same matches.
                const qsizetype oldFrom = from - delta;
                const auto next = std::partition_point(kept, old.end(),
                                                       [&](const TSegment &m) { return m.Start < oldFrom; });
                const qsizetype searchedFrom = next == old.begin() ? 0 : nextFrom(*(next - 1));
                if (searchedFrom <= oldFrom) {
                    for (auto it = next; it != old.end(); ++it) {
                        it->Start += int(delta);
                        it->TextStart += int(delta);
                        matches.push_back(std::move(*it));
                    }
                    if (oldTail >= 0)
                        tailBegin = next != old.end() || oldTail >= oldFrom ? oldTail + delta : Unknown;
                    return scanned;
                }
            }
            qsizetype b = 0, e = 0;
            const Found found = nextLiteral(text, from, from < newEnd ? newEnd : -1, b, e);
            if (found == Found::NotBefore) {
                scanned += newEnd - from;
                from = newEnd;
                continue;
            }
            if (found == Found::None) {
                scanned += text.size() - from;
                tailBegin = b;
                return scanned;
            }
            scanned += e + end.size() - from;
            add(makeMatch(text, b, e + end.size() - b, b + begin.size(), e - b - begin.size()));
        }
    }

    // A whole scan that keeps the ids of matches that only moved.
    void rescan(const QString &text, qsizetype p, qsizetype oldEnd, qsizetype newEnd, quint32 &nextId)
    {
        const qsizetype delta = newEnd - oldEnd;
        TSegmentList old = std::move(matches);
        scanAll(text);
        auto o = old.begin();
        for (TSegment &m : matches) {
            const auto moved = [&](const TSegment &x) -> qsizetype {
                if (x.Start + x.Length <= p)
                    return x.Start;
                return x.Start >= oldEnd ? x.Start + delta : -1;
            };
            while (o != old.end() && (moved(*o) < 0 || moved(*o) < m.Start))
                ++o;
            if (o != old.end() && moved(*o) == m.Start && o->Length == m.Length && o->Text == m.Text)
                m.Id = o->Id;
            else
                m.Id = nextId++;
        }
    }
};

TSegmentIndex::TSegmentIndex() = default;
TSegmentIndex::~TSegmentIndex() = default;

void TSegmentIndex::Reset(const QString &newText, const TTagArray &tags)
{
    text = newText;
    lines.Reset(text);
    codes.clear();
    for (const TTagInfo &tag : tags) {
        auto c = std::make_unique<Code>();
        // Without any tags every place is an empty match and nothing a segment.
        if (IsCountedCode(tag) && !(tag.BeginTag.isEmpty() && tag.EndTag.isEmpty())) {
            c->literal = literalTags(tag);
            if (c->literal) {
                c->begin = FromAnsi(tag.BeginTag);
                c->end = FromAnsi(tag.EndTag);
                if (!c->begin.isEmpty())
                    c->findBegin = std::make_unique<TLiteralSearch>(c->begin);
                if (!c->end.isEmpty())
                    c->findEnd = std::make_unique<TLiteralSearch>(c->end);
            } else {
                c->pattern = SegmentPattern(tag);
            }
            c->scanAll(text);
            for (TSegment &m : c->matches)
                m.Id = nextId++;
        }
        codes.push_back(std::move(c));
    }
    rescanned = text.size();
    rebuildAll(0);
}

void TSegmentIndex::Reset(const QString &newText)
{
    text = newText;
    lines.Reset(text);
    for (auto &c : codes) {
        if (!c->literal && c->pattern.isEmpty())
            continue; // no tags: never a segment
        c->scanAll(text);
        for (TSegment &m : c->matches)
            m.Id = nextId++;
    }
    rescanned = text.size();
    rebuildAll(0);
}

bool TSegmentIndex::Update(const QString &newText)
{
    const qsizetype oldLen = text.size(), newLen = newText.size();
    const qsizetype shorter = std::min(oldLen, newLen);
    const qsizetype p = text.constData() == newText.constData() && oldLen == newLen
                            ? oldLen
                            : commonPrefix(text.constData(), newText.constData(), shorter);
    rescanned = 0;
    if (p == oldLen && p == newLen)
        return false; // the same text: the segments' views stay on the copy they know
    const qsizetype s = commonSuffix(text.constData() + oldLen, newText.constData() + newLen, shorter - p);
    const qsizetype oldEnd = oldLen - s, newEnd = newLen - s;
    lines.Update(newText, int(p), int(oldEnd), int(newEnd));
    for (auto &c : codes) {
        if (c->literal)
            rescanned += c->update(newText, p, oldEnd, newEnd, nextId);
        else if (c->pattern.size()) {
            c->rescan(newText, p, oldEnd, newEnd, nextId);
            rescanned += newLen;
        }
    }
    text = newText;
    std::vector<quint32> before;
    before.reserve(all.size());
    for (const TSegment &s : all)
        before.push_back(s.Id);
    rebuildAll(int(p));
    return before.size() != all.size()
           || !std::equal(before.begin(), before.end(), all.begin(), [](quint32 id, const TSegment &s) {
                  return id == s.Id;
              });
}

void TSegmentIndex::rebuildAll(int from)
{
    // Each code's matches are in text order already: merged, not sorted. Segments
    // that end before `from` kept their place, line and column.
    TSegmentList next;
    next.reserve(all.size() + 16);
    std::vector<std::pair<int, int>> heads; // (start, code) of each code's next match
    std::vector<size_t> at(codes.size(), 0);
    const auto advance = [&](size_t code) {
        const TSegmentList &m = codes[code]->matches;
        while (at[code] < m.size() && m[at[code]].TextLength == 0)
            ++at[code];
        if (at[code] < m.size()) {
            heads.emplace_back(m[at[code]].Start, int(code));
            std::push_heap(heads.begin(), heads.end(), std::greater<>());
        }
    };
    for (size_t i = 0; i < codes.size(); ++i) {
        codes[i]->count = int(std::count_if(codes[i]->matches.begin(), codes[i]->matches.end(),
                                             [](const TSegment &m) { return m.TextLength > 0; }));
        advance(i);
    }
    while (!heads.empty()) {
        std::pop_heap(heads.begin(), heads.end(), std::greater<>());
        const size_t code = size_t(heads.back().second);
        heads.pop_back();
        TSegment &m = codes[code]->matches[at[code]++];
        m.Code = int(code);
        if (m.Line == 0 || m.Start + m.Length > from)
            std::tie(m.Line, m.Column) = lines.LineColumn(m.TextStart);
        // A view into the text as it is now: the one it was found in may be gone.
        m.Text = QStringView(text).mid(m.TextStart, m.TextLength);
        next.push_back(m);
        advance(code);
    }
    all = std::move(next);
}

int TSegmentIndex::CodeCount() const { return int(codes.size()); }

int TSegmentIndex::Count(int code) const
{
    return code >= 0 && code < int(codes.size()) ? codes[code]->count : 0;
}

QString TSegmentIndex::CodeError(int code) const
{
    return code >= 0 && code < int(codes.size()) ? codes[code]->error : QString();
}

TSegmentList ExtractAllSegments(const QString &text, const TTagArray &tags)
{
    TSegmentIndex index;
    index.Reset(text, tags);
    return index.Segments();
}

TSegmentContext TDocumentSegments::Context(size_t segment) const
{
    const Place &p = Contexts[segment];
    return {Store.mid(p.At, p.Length), p.Mark, p.MarkLength};
}

TDocumentSegments KeepSegments(const QString &path, const TSegmentIndex &index)
{
    return KeepSegments(path, index.Text(), index.Segments());
}

TDocumentSegments KeepSegments(const QString &path, const QString &text, TSegmentList segments)
{
    TDocumentSegments out;
    out.Path = path;
    out.Segments = std::move(segments);
    for (TSegment &s : out.Segments)
        s.Text = QStringView(text).mid(s.TextStart, s.TextLength);
    std::vector<TSegmentContext> contexts;
    contexts.reserve(out.Segments.size());
    std::vector<char> ownText(out.Segments.size(), 0); // the text is not the context's mark
    qsizetype size = 0;
    for (size_t i = 0; i < out.Segments.size(); ++i) {
        const TSegment &s = out.Segments[i];
        contexts.push_back(SegmentContext(text, s.TextStart, s.TextLength));
        const TSegmentContext &c = contexts.back();
        ownText[i] = QStringView(c.Text).mid(c.Mark, c.MarkLength) != s.Text;
        size += c.Text.size() + (ownText[i] ? s.TextLength : 0);
    }
    out.Store.reserve(size);
    out.Contexts.reserve(contexts.size());
    std::vector<int> textAt(out.Segments.size());
    for (size_t i = 0; i < out.Segments.size(); ++i) {
        const TSegmentContext &c = contexts[i];
        const int at = int(out.Store.size());
        out.Contexts.push_back({at, int(c.Text.size()), c.Mark, c.MarkLength});
        out.Store += c.Text;
        textAt[i] = at + c.Mark;
        if (ownText[i]) {
            textAt[i] = int(out.Store.size());
            out.Store += out.Segments[i].Text;
        }
    }
    // Only now that Store is whole do its characters stay where they are.
    for (size_t i = 0; i < out.Segments.size(); ++i)
        out.Segments[i].Text = QStringView(out.Store).mid(textAt[i], out.Segments[i].TextLength);
    return out;
}
