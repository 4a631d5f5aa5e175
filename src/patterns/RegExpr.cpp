#include "patterns/RegExpr.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <new>
#include <vector>

#include "patterns/RegExprParser.h"

using namespace regexpr;

namespace {

// Bounds on one search, so that a pattern that backtracks without end fails
// quickly instead of hanging the program. High enough for ordinary patterns on
// documents of many megabytes.
constexpr uint32_t MatchLimit = 30'000'000;
constexpr uint32_t DepthLimit = 2'000'000;
constexpr uint32_t HeapLimitKiB = 512 * 1024;
// A JIT stack reserves its whole size as address space when it is made, so it is
// made only when a search needs more than the 32 KiB PCRE2 takes from the machine
// stack, first this large, then eight times larger each time a search runs out.
constexpr PCRE2_SIZE JitStackStart = 32 * 1024;
constexpr PCRE2_SIZE JitStackFirst = 1024 * 1024;
constexpr PCRE2_SIZE JitStackMax = 512 * 1024 * 1024;

struct CodeFree {
    void operator()(pcre2_code *p) const { pcre2_code_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data *p) const { pcre2_match_data_free(p); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context *p) const { pcre2_match_context_free(p); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack *p) const { pcre2_jit_stack_free(p); }
};

// One JIT stack per thread, shared by all its matchers: a stack per pattern took
// 512 MiB of address space each, which a few dozen pattern codes used up on a
// machine with a limit on it (ulimit -v), so that threads could no longer start.
struct ThreadJitStack {
    std::unique_ptr<pcre2_jit_stack, JitStackFree> stack;
    PCRE2_SIZE size = 0;

    // Replaces the stack by a larger one; false when it is as large as it gets or
    // there is no room for a larger one (the old one then stays).
    bool Grow()
    {
        const PCRE2_SIZE next = size == 0 ? JitStackFirst : size * 8;
        if (next > JitStackMax)
            return false;
        pcre2_jit_stack *larger = pcre2_jit_stack_create(JitStackStart, next, nullptr);
        if (!larger)
            return false;
        stack.reset(larger);
        size = next;
        return true;
    }
};
thread_local ThreadJitStack threadJitStack;

// Without a stack of its own yet (null), a search runs on the machine stack.
pcre2_jit_stack *CurrentJitStack(void *) { return threadJitStack.stack.get(); }

// Limits of one matcher; its JIT stack is the thread's.
class SearchContext {
public:
    SearchContext() : context(pcre2_match_context_create(nullptr))
    {
        if (!context)
            throw std::bad_alloc();
        pcre2_set_match_limit(context.get(), MatchLimit);
        pcre2_set_depth_limit(context.get(), DepthLimit);
        pcre2_set_heap_limit(context.get(), HeapLimitKiB);
        pcre2_jit_stack_assign(context.get(), CurrentJitStack, nullptr);
    }
    pcre2_match_context *Get() const { return context.get(); }

private:
    std::unique_ptr<pcre2_match_context, MatchContextFree> context;
};

QString PcreMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int len = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    return len > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), len) : QString::number(code);
}

[[noreturn]] void TooComplex(int code)
{
    throw ERegExpr(QStringLiteral("Pattern too complex: %1").arg(PcreMessage(code)), 0);
}

// A parsed replacement template: literal text and group references in order.
struct TemplatePiece {
    int group; // -1: literal text
    QString text;
};
constexpr int NoSuchGroup = 1 << 30; // stands for numbers too long to name a group

std::vector<TemplatePiece> ParseTemplate(const QString &templ)
{
    std::vector<TemplatePiece> pieces;
    QString literal;
    auto group = [&](int n) {
        if (!literal.isEmpty()) {
            pieces.push_back({-1, literal});
            literal.clear();
        }
        pieces.push_back({n, QString()});
    };
    auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Digits from i on; i is left after them.
    auto number = [&](qsizetype &i) {
        int value = 0;
        for (; i < templ.size() && isDigit(templ[i]); ++i)
            value = value > NoSuchGroup / 10 ? NoSuchGroup
                                             : std::min(value * 10 + (templ[i].unicode() - u'0'), NoSuchGroup);
        return value;
    };
    const qsizetype n = templ.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = templ[i];
        if (c == u'\\') {
            literal += i + 1 < n ? templ[i + 1] : c;
            i += 2;
            continue;
        }
        if (c == u'$' && i + 1 < n) {
            const QChar d = templ[i + 1];
            if (isDigit(d)) {
                ++i;
                group(number(i));
                continue;
            }
            if (d == u'&') {
                group(0);
                i += 2;
                continue;
            }
            if (d == u'{') {
                if (i + 3 < n && templ[i + 2] == u'&' && templ[i + 3] == u'}') {
                    group(0);
                    i += 4;
                    continue;
                }
                qsizetype j = i + 2;
                const int value = number(j);
                if (j > i + 2 && j < n && templ[j] == u'}') {
                    group(value);
                    i = j + 1;
                    continue;
                }
            }
        }
        literal += c;
        ++i;
    }
    if (!literal.isEmpty())
        pieces.push_back({-1, literal});
    return pieces;
}

} // namespace

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx"))) static void zeroUpper() { __builtin_ia32_vzeroupper(); }
void ClearVectorState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpper();
}
#else
void ClearVectorState() {}
#endif

struct TRegExpr::Impl {
    QString expression;
    unsigned modifiers = DefaultModifiers;
    bool badModifiers = false;

    std::unique_ptr<pcre2_code, CodeFree> code;
    std::unique_ptr<pcre2_match_data, MatchDataFree> matchData;
    std::unique_ptr<SearchContext> search;
    int groups = 0;
    bool jit = false;

    QString subject;
    bool matched = false;
    const PCRE2_SIZE *ovector = nullptr;

    void Invalidate()
    {
        code.reset();
        matchData.reset();
        matched = false;
        groups = 0;
    }

    void Compile()
    {
        if (code)
            return;
        if (badModifiers)
            throw ERegExpr(QStringLiteral("Invalid pattern: unknown modifier letter (at index 0)"), 0);
        const Translation t = TranslatePattern(expression, modifiers);
        int error = 0;
        PCRE2_SIZE errorOffset = 0;
        std::unique_ptr<pcre2_code, CodeFree> compiled(
            pcre2_compile(reinterpret_cast<PCRE2_SPTR>(t.pcre.utf16()), PCRE2_SIZE(t.pcre.size()),
                          PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C, &error,
                          &errorOffset, nullptr));
        // The pattern was checked already; what PCRE2 can still refuse is its size.
        if (!compiled)
            TooComplex(error);
        // Without JIT the interpreter runs.
        jit = pcre2_jit_compile(compiled.get(), PCRE2_JIT_COMPLETE) == 0;
        matchData.reset(pcre2_match_data_create_from_pattern(compiled.get(), nullptr));
        if (!matchData)
            TooComplex(PCRE2_ERROR_NOMEMORY);
        ovector = pcre2_get_ovector_pointer(matchData.get());
        if (!search)
            search = std::make_unique<SearchContext>();
        code = std::move(compiled);
        groups = t.groupCount;
    }

    bool Search(qsizetype start)
    {
        matched = false;
        if (start > subject.size())
            return false;
        static const char16_t empty[1] = {0};
        const char16_t *text = subject.isNull() ? empty : reinterpret_cast<const char16_t *>(subject.utf16());
        // The JIT's own entry skips checks made once at compiling; it keeps the limits.
        const auto match = jit ? pcre2_jit_match : pcre2_match;
        ClearVectorState();
        auto run = [&](decltype(match) how, uint32_t options) {
            return how(code.get(), reinterpret_cast<PCRE2_SPTR>(text), PCRE2_SIZE(subject.size()),
                       PCRE2_SIZE(start), options, matchData.get(), search->Get());
        };
        int rc = run(match, 0);
        while (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
            // The interpreter keeps to the heap limit where no larger stack is had.
            rc = threadJitStack.Grow() ? run(match, 0) : run(pcre2_match, PCRE2_NO_JIT);
        }
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        if (rc < 0)
            TooComplex(rc);
        matched = true;
        return true;
    }

    int Pos(int n) const
    {
        if (!matched || n < 0 || n > groups || ovector[2 * n] == PCRE2_UNSET)
            return -1;
        return int(ovector[2 * n]);
    }
    int Len(int n) const { return Pos(n) < 0 ? 0 : int(ovector[2 * n + 1] - ovector[2 * n]); }

    // whole, when given, gets where the first copy of the whole match starts (-1: none).
    void Expand(const std::vector<TemplatePiece> &pieces, QString &out, qsizetype *whole = nullptr) const
    {
        if (whole)
            *whole = -1;
        for (const TemplatePiece &p : pieces) {
            if (p.group < 0) {
                out += p.text;
            } else if (const int at = Pos(p.group); at >= 0) {
                if (whole && p.group == 0 && *whole < 0)
                    *whole = out.size();
                out += QStringView(subject).mid(at, Len(p.group));
            }
        }
    }
};

TRegExpr::TRegExpr() : d(std::make_unique<Impl>()) {}

TRegExpr::TRegExpr(const QString &expression, bool caseInsensitive) : TRegExpr()
{
    d->expression = expression;
    SetCaseInsensitive(caseInsensitive);
}

TRegExpr::~TRegExpr() = default;

void TRegExpr::SetExpression(const QString &expression)
{
    d->expression = expression;
    d->Invalidate();
}

void TRegExpr::SetModifiers(const QString &letters)
{
    unsigned mods = DefaultModifiers;
    d->badModifiers = !ApplyModifierLetters(letters, mods);
    d->modifiers = mods;
    d->Invalidate();
}

void TRegExpr::SetCaseInsensitive(bool on)
{
    d->modifiers = on ? d->modifiers | ModI : d->modifiers & ~unsigned(ModI);
    d->Invalidate();
}

bool TRegExpr::Exec(const QString &input) { return ExecFrom(input, 0); }

bool TRegExpr::ExecNext()
{
    if (!d->matched)
        return false;
    const qsizetype end = qsizetype(d->ovector[1]);
    return d->Search(d->ovector[0] == d->ovector[1] ? end + 1 : end);
}

bool TRegExpr::ExecFrom(const QString &input, int start)
{
    d->matched = false;
    d->Compile();
    d->subject = input;
    return d->Search(std::max(start, 0));
}

void TRegExpr::Forget()
{
    d->subject = QString();
    d->matched = false;
}

int TRegExpr::MatchPos(int n) const { return d->Pos(n); }

int TRegExpr::MatchLen(int n) const { return d->Len(n); }

QString TRegExpr::Match(int n) const
{
    const int at = d->Pos(n);
    return at < 0 ? QString() : d->subject.mid(at, d->Len(n));
}

int TRegExpr::SubExprCount() const { return d->groups; }

QString TRegExpr::Substitute(const QString &templ) const
{
    QString out;
    d->Expand(ParseTemplate(templ), out);
    return out;
}

QString TRegExpr::ReplaceAll(const QString &input, const QString &templ, std::vector<TReplacement> *places,
                            const std::function<bool(qsizetype from, qsizetype to)> &keep)
{
    QString out;
    ReplaceAll(input, templ, out, places, keep);
    return out;
}

void TRegExpr::ReplaceAll(const QString &input, const QString &templ, QString &out,
                          std::vector<TReplacement> *places, const std::function<bool(qsizetype, qsizetype)> &keep)
{
    if (places)
        places->clear();
    if (!Exec(input)) {
        out = input;
        return;
    }
    const std::vector<TemplatePiece> pieces = ParseTemplate(templ);
    const QStringView text(d->subject);
    // Emptied, not cleared: the room it has is kept.
    out.resize(0);
    out.reserve(text.size() + text.size() / 4);
    qsizetype copied = 0;
    do {
        const qsizetype at = qsizetype(d->ovector[0]);
        if (keep && !keep(at, qsizetype(d->ovector[1])))
            continue;
        out += text.mid(copied, at - copied);
        const qsizetype replacedAt = out.size();
        qsizetype whole = -1;
        d->Expand(pieces, out, places ? &whole : nullptr);
        copied = qsizetype(d->ovector[1]);
        if (places)
            places->push_back({at, copied, replacedAt, out.size(), whole});
    } while (ExecNext());
    out += text.mid(copied);
}
