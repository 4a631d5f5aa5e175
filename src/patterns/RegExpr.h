#pragma once
// The pattern engine. It accepts exactly the program's pattern dialect (modifiers
// i r s g m x, classes, escapes, at most 14 groups, ...), translates it to PCRE2
// (16-bit, no UTF mode) and matches with JIT where available. Match limits keep
// any pattern from hanging the program.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Errors.h"

// A faulty pattern, or a search that hit a limit. Position: 0-based index in the
// pattern where the fault was found. Messages read "Invalid pattern: <fault> (at
// index <n>)"; a search that exceeds its limits gives "Pattern too complex: ..."
// with Position 0, as does a pattern too large to compile.
class ERegExpr : public EPlatformError {
public:
    ERegExpr(const QString &message, int position) : EPlatformError(message), Position(position) {}
    int Position;
};

// PCRE2's JIT code is made of SSE instructions, which run at half speed or worse
// while the upper halves of the AVX registers still hold what earlier code left
// there (Qt's string hashing leaves them so on some processors). Clears them; every
// search here does it first. Costs a cycle.
void ClearVectorState();

class TRegExpr {
public:
    TRegExpr();
    explicit TRegExpr(const QString &expression, bool caseInsensitive = false);
    ~TRegExpr();
    TRegExpr(const TRegExpr &) = delete;
    TRegExpr &operator=(const TRegExpr &) = delete;

    void SetExpression(const QString &expression);
    // Modifier letters, as in "(?...)": "i", "-s", "im-g"; applied over the defaults
    // (i off, r on, s on, g on, m off, x off). An unknown letter is reported by Exec.
    void SetModifiers(const QString &letters);
    void SetCaseInsensitive(bool on);

    // First search of input from index 0. The pattern is compiled here, so a faulty
    // pattern throws ERegExpr from the first Exec. Keeps a (shared) copy of input.
    bool Exec(const QString &input);
    // Next search: from the end of the previous match, one further after an empty one.
    bool ExecNext();
    // A search of input from index start on (the text before it still counts for
    // "^", "\b" and the like), compiling as Exec does.
    bool ExecFrom(const QString &input, int start);
    // Lets go of the copy of the input, so that its owner may change it in place.
    void Forget();

    // Of the current match: group n's position and length (-1 and 0 when the group
    // took no part), and text. Group 0 is the whole match.
    int MatchPos(int n = 0) const;
    int MatchLen(int n = 0) const;
    QString Match(int n = 0) const;
    // Number of groups in the pattern, known from the first Exec on.
    int SubExprCount() const;

    // Expansion of a replacement template for the current match: $n (all digits),
    // ${n}, $&, ${&}, "\" + any character gives that character, a trailing "\" stays.
    QString Substitute(const QString &templ) const;
    // Where a replaced match was and where its own text went: [from, to) in the input,
    // its replacement [at, end) in the output, the match's text ("$0") copied from
    // whole on (-1 when the template does not copy it).
    struct TReplacement {
        qsizetype from, to, at, end, whole;
    };
    // Every match of input replaced by the template's expansion, the text between
    // matches copied unchanged; places, when given, gets each match's place. keep,
    // when given, chooses the matches [from, to) replaced; the others stay as they are.
    QString ReplaceAll(const QString &input, const QString &templ, std::vector<TReplacement> *places = nullptr,
                       const std::function<bool(qsizetype from, qsizetype to)> &keep = {});
    // The same into out (not input itself), whose room is used again: a run of
    // replacements over a long text then needs no fresh memory for each.
    void ReplaceAll(const QString &input, const QString &templ, QString &out, std::vector<TReplacement> *places,
                    const std::function<bool(qsizetype from, qsizetype to)> &keep = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
