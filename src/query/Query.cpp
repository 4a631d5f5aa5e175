/*
 * Turns a query over codes, such as "A NEAR 5 WORDS B", into a tree and works out which ranges of
 * a document it selects. The parser resolves names to indexes into the code list, so a document
 * has to be uncoded with the same list in the same order. Evaluation goes bottom up: leaves fetch
 * a code's segments, and operators combine the sorted, duplicate-free lists of their two sides.
 * Distances and segments are worked out from the document's plain text on first need and kept for
 * later calls. The tree can also be written back as text that parses to the same tree.
 */
#include "query/Query.h"

#include <algorithm>

#include "query/Words.h"
#include "platform/CodePage.h"
#include "platform/Strings.h"

enum class TQueryOp { Code, And, Or, Not, Minus, Within, Encloses, Overlaps, Near, FollowedBy };

// A leaf (Code) uses Code and Name and has no children. Every operator is binary, NOT included ("A
// NOT B"), so the functions walking the tree follow both Left and Right without checking them.
struct TQuery::Node {
    TQueryOp Op = TQueryOp::Code;
    int Code = -1;
    QString Name;
    int Distance = -1; // -1: any (FOLLOWED BY only)
    TDistanceUnit Unit = TDistanceUnit::Characters;
    std::unique_ptr<Node> Left, Right;
};

namespace {

// Sorts by begin, end and code, then drops exact repeats, which the sort has put side by side. One
// stretch under two codes stays as two ranges, as the code is part of the order.
void byPlace(TQueryRanges &r)
{
    std::sort(r.begin(), r.end(), [](const TQueryRange &a, const TQueryRange &b) {
        return std::tie(a.Begin, a.End, a.Code) < std::tie(b.Begin, b.End, b.Code);
    });
    r.erase(std::unique(r.begin(), r.end()), r.end());
}

// Whether a merged coverage shares a character with [b, e).
bool covers(const TQueryRanges &cov, int b, int e)
{
    // Finds the first range ending after b. The search needs ends that ascend, which holds for
    // merged coverage but not for plain segments that may nest. With [0,4) and [10,12), asking for
    // [4,10) finds [10,12), whose begin is not below 10, so nothing is shared.
    const auto it = std::upper_bound(cov.begin(), cov.end(), b, [](int x, const TQueryRange &r) { return x < r.End; });
    return it != cov.end() && it->Begin < e;
}

const char *opWord(TQueryOp op)
{
    switch (op) {
    case TQueryOp::And: return "AND";
    case TQueryOp::Or: return "OR";
    case TQueryOp::Not: return "NOT";
    case TQueryOp::Minus: return "MINUS";
    case TQueryOp::Within: return "WITHIN";
    case TQueryOp::Encloses: return "ENCLOSES";
    case TQueryOp::Overlaps: return "OVERLAPS";
    case TQueryOp::Near: return "NEAR";
    case TQueryOp::FollowedBy: return "FOLLOWED BY";
    case TQueryOp::Code: break;
    }
    return "";
}

// The words that end an unquoted name. Unit words are not among them, so a code may be called
// Words without quotes, while a lone "by" in a name needs them.
const QStringList &keywords()
{
    static const QStringList k = {"AND", "OR", "NOT", "MINUS", "WITHIN", "ENCLOSES", "OVERLAPS", "NEAR",
                                  "FOLLOWED", "BY"};
    return k;
}

bool isKeyword(const QString &w) { return keywords().contains(w, Qt::CaseInsensitive); }

std::optional<TDistanceUnit> unitOf(const QString &w)
{
    const QString u = w.toUpper();
    if (u == "CHARACTERS" || u == "CHARACTER" || u == "CHARS")
        return TDistanceUnit::Characters;
    if (u == "WORDS" || u == "WORD")
        return TDistanceUnit::Words;
    if (u == "PARAGRAPHS" || u == "PARAGRAPH")
        return TDistanceUnit::Paragraphs;
    return std::nullopt;
}

// pos is the offset from 0 in the query, kept for error messages. Quoted is a kind of its own so
// that a quoted "AND" is a name and never an operator.
struct Token {
    enum Kind { Word, Quoted, Open, Close, End } kind;
    QString text;
    int pos;
};

// Recursive descent over tokens made up front. The list ends with an End token and parsing steps
// only over tokens of other kinds, so peek() has a token to return at every point.
class Parser {
public:
    Parser(const QString &text, const TTagArray &codes) : codes(codes)
    {
        qsizetype i = 0;
        while (true) {
            while (i < text.size() && text[i].isSpace())
                ++i;
            if (i == text.size()) {
                tokens.push_back({Token::End, {}, int(i)});
                break;
            }
            const QChar c = text[i];
            if (c == u'(' || c == u')') {
                tokens.push_back({c == u'(' ? Token::Open : Token::Close, c, int(i)});
                ++i;
            } else if (c == u'"') {
                const int at = int(i++);
                QString s;
                while (true) {
                    if (i == text.size())
                        throw EQueryError(QStringLiteral("A quoted name has no closing quote (at %1)").arg(at + 1), at);
                    // A doubled quote inside a quoted name stands for one quote: "a""b" gives a"b.
                    // quoted() writes names the same way.
                    if (text[i] == u'"') {
                        if (i + 1 < text.size() && text[i + 1] == u'"') {
                            s += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    s += text[i++];
                }
                tokens.push_back({Token::Quoted, s, at});
            } else {
                const qsizetype b = i;
                while (i < text.size() && !text[i].isSpace() && text[i] != u'(' && text[i] != u')' && text[i] != u'"')
                    ++i;
                tokens.push_back({Token::Word, text.mid(b, i - b), int(b)});
            }
        }
    }

    std::unique_ptr<TQuery::Node> Whole()
    {
        auto n = expression();
        // A complete expression may be followed by leftovers, as in "(A) B" or "A )". They are
        // refused here rather than ignored.
        if (peek().kind != Token::End)
            fail(QStringLiteral("Expected an operator"));
        return n;
    }

private:
    const Token &peek() const { return tokens[at]; }
    bool isWord(const char *w) const
    {
        return peek().kind == Token::Word && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // The message counts positions from 1 for the reader; the exception carries the offset from 0.
    [[noreturn]] void fail(const QString &what) const
    {
        const Token &t = peek();
        throw EQueryError(QStringLiteral("%1 at %2%3")
                              .arg(what)
                              .arg(t.pos + 1)
                              .arg(t.kind == Token::End ? QStringLiteral(" (the end)")
                                                        : QStringLiteral(" (\"%1\")").arg(t.text)),
                          t.pos);
    }

    // OR binds loosest: "A OR B AND C" is A OR (B AND C).
    std::unique_ptr<TQuery::Node> expression()
    {
        auto left = term();
        while (isWord("OR")) {
            ++at;
            left = join(TQueryOp::Or, std::move(left), term());
        }
        return left;
    }

    static std::unique_ptr<TQuery::Node> join(TQueryOp op, std::unique_ptr<TQuery::Node> l,
                                             std::unique_ptr<TQuery::Node> r)
    {
        auto n = std::make_unique<TQuery::Node>();
        n->Op = op;
        n->Left = std::move(l);
        n->Right = std::move(r);
        return n;
    }

    // Reads a number and its unit, both required. A negative number is refused, which keeps -1
    // free to mean "any distance" in the node.
    void distance(TQuery::Node &n)
    {
        bool ok = false;
        const int d = peek().kind == Token::Word ? peek().text.toInt(&ok) : -1;
        if (!ok || d < 0)
            fail(QStringLiteral("Expected a distance (a number of characters, words or paragraphs)"));
        ++at;
        const auto unit = peek().kind == Token::Word ? unitOf(peek().text) : std::nullopt;
        if (!unit)
            fail(QStringLiteral("Expected CHARACTERS, WORDS or PARAGRAPHS"));
        ++at;
        n.Distance = d;
        n.Unit = *unit;
    }

    // The operators other than OR share one level and group from the left: "A MINUS B NEAR 3 WORDS
    // C" takes B from A first and then looks for C near what is left. Each round makes the tree so
    // far the left child of the new node.
    std::unique_ptr<TQuery::Node> term()
    {
        static const std::pair<const char *, TQueryOp> ops[] = {
            {"AND", TQueryOp::And},           {"NOT", TQueryOp::Not},           {"MINUS", TQueryOp::Minus},
            {"WITHIN", TQueryOp::Within},     {"ENCLOSES", TQueryOp::Encloses}, {"OVERLAPS", TQueryOp::Overlaps},
            {"NEAR", TQueryOp::Near},         {"FOLLOWED", TQueryOp::FollowedBy}};
        auto left = primary();
        while (true) {
            const auto op = std::find_if(std::begin(ops), std::end(ops), [&](const auto &o) { return isWord(o.first); });
            if (op == std::end(ops))
                return left;
            ++at;
            auto n = std::make_unique<TQuery::Node>();
            n->Op = op->second;
            if (n->Op == TQueryOp::FollowedBy) {
                if (!isWord("BY"))
                    fail(QStringLiteral("Expected BY after FOLLOWED"));
                ++at;
                // The distance is optional here, and a word beginning with a digit is taken as
                // one. A code whose name begins with a digit therefore has to be quoted after
                // FOLLOWED BY.
                if (peek().kind == Token::Word && !peek().text.isEmpty() && peek().text[0].isDigit())
                    distance(*n);
            } else if (n->Op == TQueryOp::Near) {
                distance(*n);
            }
            n->Left = std::move(left);
            n->Right = primary();
            left = std::move(n);
        }
    }

    std::unique_ptr<TQuery::Node> primary()
    {
        const Token &t = peek();
        if (t.kind == Token::Open) {
            ++at;
            auto n = expression();
            if (peek().kind != Token::Close)
                fail(QStringLiteral("Expected \")\""));
            ++at;
            return n;
        }
        QString name;
        const int pos = t.pos;
        if (t.kind == Token::Quoted) {
            name = t.text;
            ++at;
        } else {
            // Unquoted names may hold spaces: the words up to the next operator.
            while (peek().kind == Token::Word && !isKeyword(peek().text)) {
                // Words are joined by a single space however many blanks parted them, so a name
                // with two spaces in a row is found only when quoted.
                name += (name.isEmpty() ? QString() : QStringLiteral(" ")) + peek().text;
                ++at;
            }
            if (name.isEmpty())
                fail(QStringLiteral("Expected a code's name"));
        }
        auto n = std::make_unique<TQuery::Node>();
        n->Name = name;
        n->Code = find(name);
        if (n->Code < 0)
            throw EQueryError(QStringLiteral("No code is named \"%1\" (at %2)").arg(name).arg(pos + 1), pos);
        // Takes the code list's own spelling, since the name may have matched in another case;
        // Text() then shows the name as the list has it.
        n->Name = FromAnsi(codes[n->Code].Name);
        return n;
    }

    // An exact match anywhere in the list goes before one that differs in case. With "Work" and
    // "work" in the list, "work" finds the second and "WORK" the first.
    int find(const QString &name) const
    {
        for (int pass = 0; pass < 2; ++pass)
            for (qsizetype i = 0; i < codes.size(); ++i)
                if (FromAnsi(codes[i].Name).compare(name, pass ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
                    return int(i);
        return -1;
    }

    const TTagArray &codes;
    std::vector<Token> tokens;
    size_t at = 0;
};

// Quotes more than the parser strictly needs, for instance names with spaces. Keywords and names
// starting with a digit must be quoted, or they would be read as operators or distances.
QString quoted(const QString &name)
{
    bool plain = !name.isEmpty() && !isKeyword(name) && !name[0].isDigit();
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'-'))
            plain = false;
    if (plain)
        return name;
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString unitWord(TDistanceUnit u)
{
    switch (u) {
    case TDistanceUnit::Words: return QStringLiteral("WORDS");
    case TDistanceUnit::Paragraphs: return QStringLiteral("PARAGRAPHS");
    case TDistanceUnit::Characters: break;
    }
    return QStringLiteral("CHARACTERS");
}

// Writes brackets only where reading the text again would otherwise group it differently.
QString textOf(const TQuery::Node &n)
{
    if (n.Op == TQueryOp::Code)
        return quoted(n.Name);
    const auto side = [](const TQuery::Node &c, bool bracket) {
        return bracket ? u'(' + textOf(c) + u')' : textOf(c);
    };
    const bool orNode = n.Op == TQueryOp::Or;
    // Left to right: a left child of the same level needs no brackets.
    const bool leftBracket = !orNode && n.Left->Op == TQueryOp::Or;
    // The right side is read as a single name or bracket, so an operator there needs brackets.
    // Under OR only another OR does: "A OR B AND C" already groups to the right, whereas A OR (B
    // OR C) would come back as (A OR B) OR C.
    const bool rightBracket = n.Right->Op != TQueryOp::Code && (!orNode || n.Right->Op == TQueryOp::Or);
    QString op = QString::fromLatin1(opWord(n.Op));
    if (n.Distance >= 0)
        op += QStringLiteral(" %1 %2").arg(n.Distance).arg(unitWord(n.Unit));
    return side(*n.Left, leftBracket) + u' ' + op + u' ' + side(*n.Right, rightBracket);
}

// Lists each code once, in the order of its first appearance from the left.
void codesOf(const TQuery::Node &n, QList<int> &out)
{
    if (n.Op == TQueryOp::Code) {
        if (!out.contains(n.Code))
            out.append(n.Code);
        return;
    }
    codesOf(*n.Left, out);
    codesOf(*n.Right, out);
}

// MINUS trims its pieces against the text, and a distance is counted in it. FOLLOWED BY without a
// distance compares positions alone, so it does not count.
bool needsText(const TQuery::Node &n)
{
    if (n.Op == TQueryOp::Code)
        return false;
    return n.Op == TQueryOp::Minus || n.Distance >= 0 || needsText(*n.Left) || needsText(*n.Right);
}

TQueryRanges evaluate(const TQuery::Node &n, const TQueryText &doc)
{
    if (n.Op == TQueryOp::Code)
        return doc.Segments(n.Code);
    // Both sides are copies of their own, so the cases below may move or re-sort them without
    // touching the document's kept segments.
    TQueryRanges a = evaluate(*n.Left, doc);
    TQueryRanges b = evaluate(*n.Right, doc);
    TQueryRanges out;
    switch (n.Op) {
    case TQueryOp::Or:
        out = std::move(a);
        out.insert(out.end(), b.begin(), b.end());
        break;
    case TQueryOp::And: {
        const TQueryRanges ca = Coverage(a), cb = Coverage(b);
        TQueryRanges both;
        // Walks both coverages together, keeping each overlap and stepping past whichever range
        // ends first: [0,10) and [5,15) give [5,10). Code 0 is only a placeholder until the loop
        // below sets it.
        for (size_t i = 0, j = 0; i < ca.size() && j < cb.size();) {
            const int lo = std::max(ca[i].Begin, cb[j].Begin), hi = std::min(ca[i].End, cb[j].End);
            if (lo < hi)
                both.push_back({lo, hi, 0});
            (ca[i].End < cb[j].End ? i : j)++;
        }
        // A stretch takes the code of the first of A's segments it starts in.
        for (TQueryRange &s : both) {
            for (const TQueryRange &r : a)
                if (r.Begin <= s.Begin && s.Begin < r.End) {
                    s.Code = r.Code;
                    break;
                }
        }
        out = std::move(both);
        break;
    }
    case TQueryOp::Minus: {
        const TQueryRanges cb = Coverage(b);
        const QString &text = doc.Text();
        // Cuts B's coverage out of each segment of A, and every piece keeps that segment's code:
        // [0,20) without [5,8) and [12,15) leaves [0,5), [8,12) and [15,20) before trimming.
        // Pieces left empty are dropped, among them the one before a cut that begins ahead of the
        // segment.
        for (const TQueryRange &r : a) {
            int from = r.Begin;
            auto it = std::upper_bound(cb.begin(), cb.end(), r.Begin,
                                       [](int x, const TQueryRange &c) { return x < c.End; });
            const auto piece = [&](int pb, int pe) {
                TrimRange(text, pb, pe);
                if (pb < pe)
                    out.push_back({pb, pe, r.Code});
            };
            for (; it != cb.end() && it->Begin < r.End; ++it) {
                piece(from, std::max(from, it->Begin));
                from = std::max(from, it->End);
            }
            piece(from, r.End);
        }
        break;
    }
    case TQueryOp::Not:
    case TQueryOp::Overlaps: {
        const TQueryRanges cb = Coverage(b);
        const bool keep = n.Op == TQueryOp::Overlaps;
        // Segments of A are kept or dropped whole; sharing one character with B decides it. Merely
        // touching does not count.
        for (const TQueryRange &r : a)
            if (covers(cb, r.Begin, r.End) == keep)
                out.push_back(r);
        break;
    }
    // One single segment of B has to hold all of A's, so coverage would be wrong here: [0,5) and
    // [5,10) merge into [0,10), yet neither holds [3,7). maxEnd[i] is the furthest end among B's
    // first i + 1 segments, so one lookup answers for all that begin at or before r.Begin. Equal
    // ranges count as within.
    case TQueryOp::Within: {
        byPlace(b);
        std::vector<int> maxEnd(b.size());
        for (size_t i = 0; i < b.size(); ++i)
            maxEnd[i] = std::max(b[i].End, i ? maxEnd[i - 1] : 0);
        for (const TQueryRange &r : a) {
            const auto it = std::upper_bound(b.begin(), b.end(), r.Begin,
                                             [](int x, const TQueryRange &c) { return x < c.Begin; });
            if (it != b.begin() && maxEnd[size_t(it - b.begin()) - 1] >= r.End)
                out.push_back(r);
        }
        break;
    }
    case TQueryOp::Encloses: {
        byPlace(b);
        // The mirror of WITHIN: minEnd[i] is the nearest end among B's segments from i on. The
        // extra last entry stays at INT_MAX, so a segment with none of B's beginning at or after
        // its start fails the test.
        std::vector<int> minEnd(b.size() + 1, INT_MAX);
        for (size_t i = b.size(); i-- > 0;)
            minEnd[i] = std::min(b[i].End, minEnd[i + 1]);
        for (const TQueryRange &r : a) {
            const auto it = std::lower_bound(b.begin(), b.end(), r.Begin,
                                             [](const TQueryRange &c, int x) { return c.Begin < x; });
            if (minEnd[size_t(it - b.begin())] <= r.End)
                out.push_back(r);
        }
        break;
    }
    case TQueryOp::Near:
    case TQueryOp::FollowedBy: {
        const TQueryRanges cb = Coverage(b);
        // Begins and ends are sorted separately because only the nearest one on each side matters:
        // if that is too far away, those beyond it are too.
        std::vector<int> begins, ends;
        for (const TQueryRange &r : b) {
            begins.push_back(r.Begin);
            ends.push_back(r.End);
        }
        std::sort(begins.begin(), begins.end());
        std::sort(ends.begin(), ends.end());
        const bool near = n.Op == TQueryOp::Near;
        const auto within = [&](int x, int y) { return n.Distance < 0 || doc.Distance(x, y, n.Unit) <= n.Distance; };
        for (const TQueryRange &r : a) {
            bool hit = false;
            const auto after = std::lower_bound(begins.begin(), begins.end(), r.End);
            if (after != begins.end() && within(r.End, *after))
                hit = true;
            // NEAR also accepts an overlap or a segment of B ahead of A. For A at [10,15), B at
            // [0,8) and [18,20) and a limit of 2 characters, the gap after is 3 and fails, but the
            // gap before is 2 and hits, each position counting as one character. FOLLOWED BY would
            // drop this one.
            if (near && !hit) {
                const auto before = std::upper_bound(ends.begin(), ends.end(), r.Begin);
                hit = covers(cb, r.Begin, r.End) || (before != ends.begin() && within(*(before - 1), r.Begin));
            }
            if (hit)
                out.push_back(r);
        }
        break;
    }
    case TQueryOp::Code:
        break;
    }
    // Every operator's result leaves in place order without repeats. AND relies on this when it
    // takes the first of A's segments, and OR has only put its two lists end to end.
    byPlace(out);
    return out;
}

} // namespace

TQueryRanges Coverage(const TQueryRanges &ranges)
{
    TQueryRanges sorted = ranges;
    byPlace(sorted);
    TQueryRanges out;
    for (const TQueryRange &r : sorted) {
        // Ranges that only touch are merged too: [0,5) and [5,8) become [0,8). The merged range
        // keeps the code of its first part, so callers needing the true code go back to the
        // segments.
        if (!out.empty() && r.Begin <= out.back().End)
            out.back().End = std::max(out.back().End, r.End);
        else
            out.push_back({r.Begin, r.End, r.Code});
    }
    return out;
}

TQueryText::TQueryText(const QString &coded, const TTagArray &codes) : TQueryText(UncodeText(coded, codes)) {}

// The sizes of segments and segmentsMade come from text after the move, so text has to stay
// declared ahead of both in the class; members are initialised in that order.
TQueryText::TQueryText(TUncodedText uncoded)
    : text(std::move(uncoded)), segments(size_t(text.Coded.size())), segmentsMade(size_t(text.Coded.size()), 0)
{
}

TQueryText::~TQueryText() = default;

// An index outside the code list gives an empty list rather than an error. The list is built on
// the first call for its code, and the reference returned refers to the kept one.
const TQueryRanges &TQueryText::Segments(int code) const
{
    static const TQueryRanges none;
    if (code < 0 || size_t(code) >= segments.size())
        return none;
    TQueryRanges &r = segments[size_t(code)];
    // A separate flag, since a code without segments has an empty list that would look the same as
    // one not built yet.
    if (!segmentsMade[size_t(code)]) {
        segmentsMade[size_t(code)] = 1;
        r.reserve(size_t(text.Coded[code].size()));
        for (const auto &[b, e] : text.Coded[code])
            r.push_back({b, e, code});
        // Found one after another, they come in place already.
        if (!std::is_sorted(r.begin(), r.end(), [](const TQueryRange &x, const TQueryRange &y) {
                return std::tie(x.Begin, x.End) < std::tie(y.Begin, y.End);
            }))
            byPlace(r);
        else
            r.erase(std::unique(r.begin(), r.end()), r.end());
    }
    return r;
}

// Measures the gap from x, the end of one range, to y, the begin of the next. Ranges that touch
// are 0 apart in characters and words.
qint64 TQueryText::Distance(int x, int y, TDistanceUnit unit) const
{
    if (y <= x)
        return 0;
    const QString &t = text.Text;
    switch (unit) {
    case TDistanceUnit::Characters:
        // Running totals of unit starts, so that a distance is one subtraction. The extra entry
        // allows y to be the text's very end, and leaves the list non-empty once built even for an
        // empty text.
        if (units.empty()) {
            units.assign(size_t(t.size()) + 1, 0);
            for (qsizetype i = 0; i < t.size(); ++i)
                units[size_t(i) + 1] = units[size_t(i)] + (IsUnitStart(t, i) ? 1 : 0);
        }
        return units[size_t(y)] - units[size_t(x)];
    case TDistanceUnit::Words: {
        if (wordStarts.empty() && wordEnds.empty())
            ForEachWord(t, [&](int b, int e) {
                wordStarts.push_back(b);
                wordEnds.push_back(e);
            });
        // Counts the words lying wholly between x and y: those ended by y less those begun before
        // x. When both positions are inside one word this comes to -1, hence the floor of 0.
        const auto first = std::lower_bound(wordStarts.begin(), wordStarts.end(), x) - wordStarts.begin();
        const auto last = std::upper_bound(wordEnds.begin(), wordEnds.end(), y) - wordEnds.begin();
        return std::max<qint64>(0, last - first);
    }
    case TDistanceUnit::Paragraphs: {
        if (paragraphs.empty())
            paragraphs = ParagraphStarts(t);
        // Gives the number of the paragraph holding p. As x is one past the range's last
        // character, x - 1 is looked up: with paragraphs starting at 0 and 10, a range ending at
        // 10 and another beginning at 12 are 1 apart, where x itself would give 0.
        const auto para = [&](int p) { return std::upper_bound(paragraphs.begin(), paragraphs.end(), p) - paragraphs.begin(); };
        return para(y) - para(x - 1);
    }
    }
    return 0;
}

// These are defined here because destroying or moving the root needs the complete Node, which only
// this file has.
TQuery::TQuery() = default;
TQuery::~TQuery() = default;
TQuery::TQuery(TQuery &&) noexcept = default;
TQuery &TQuery::operator=(TQuery &&) noexcept = default;

// The parser refers to codes only during this call. The query keeps indexes and names, so the list
// need not outlive it, but a changed list calls for parsing again.
TQuery TQuery::Parse(const QString &text, const TTagArray &codes)
{
    TQuery q;
    q.root = Parser(text, codes).Whole();
    return q;
}

QString TQuery::Text() const { return root ? textOf(*root) : QString(); }

TQueryRanges TQuery::Evaluate(const TQueryText &document) const
{
    // A query that was never parsed, or was moved from, has no root and selects nothing; its text
    // and its list of codes are empty likewise.
    return root ? evaluate(*root, document) : TQueryRanges();
}

QList<int> TQuery::Codes() const
{
    QList<int> out;
    if (root)
        codesOf(*root, out);
    return out;
}

bool TQuery::NeedsText() const { return root && needsText(*root); }
