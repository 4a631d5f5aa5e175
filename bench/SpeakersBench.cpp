// Speakers' turns in a long transcript against their bound, in one run on the same
// data:
// - recognising the turns of a 10 MB transcript (TSpeakerTurns::Scan) against one
//   PCRE2 JIT pass of the label pattern (as the program translates it) over the text,
//   and against the same pattern, anchored, tried only at each paragraph's start;
// - keeping them current while typing: a keystroke (a letter, a line break, a
//   backspace) at places all over the text, each followed with Update, against the
//   target of 1 ms a keystroke. The edit of the text itself is not timed.
//
//   velmora_speakers_bench [--runs N] [--size CHARS] [--keys N]
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "PcreCount.h"
#include "Workload.h"
#include "patterns/RegExprParser.h"
#include "speakers/Speakers.h"

namespace {

double medianMs(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The label pattern as the program compiles it; anchored: tried only where a
// match starts.
pcre2_code *labelPattern(bool anchored)
{
    const QString pattern = regexpr::TranslatePattern(DefaultSpeakerPattern, 0).pcre;
    int error = 0;
    PCRE2_SIZE at = 0;
    pcre2_code *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()),
                                     PCRE2_DOTALL | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP | PCRE2_NEVER_BACKSLASH_C |
                                         (anchored ? PCRE2_ANCHORED : 0),
                                     &error, &at, nullptr);
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

// One pass of the label pattern over the text; the matches counted.
long pcreLabels(const QString &text)
{
    pcre2_code *code = labelPattern(false);
    pcre2_match_data *match = pcre2_match_data_create_from_pattern(code, nullptr);
    const long n = CountPcreMatches(code, match, text);
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return n;
}

// The pattern tried only at each paragraph's start, as a label can only be there.
long pcreLabelsAtParagraphs(const QString &text)
{
    pcre2_code *code = labelPattern(true);
    pcre2_match_data *match = pcre2_match_data_create_from_pattern(code, nullptr);
    long n = 0;
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    const PCRE2_SIZE size = PCRE2_SIZE(text.size());
    for (qsizetype at = 0; at >= 0 && at < text.size();) {
        n += pcre2_jit_match(code, subject, size, PCRE2_SIZE(at), 0, match, nullptr) >= 0;
        at = text.indexOf(u'\n', at);
        if (at >= 0)
            ++at;
    }
    pcre2_match_data_free(match);
    pcre2_code_free(code);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5, size = 10'000'000, keys = 2000;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--size")
            size = std::max(1000, args[i + 1].toInt());
        else if (args[i] == "--keys")
            keys = std::max(1, args[i + 1].toInt());
    }
    QString text = MakeWorkload(size).text;

    // The program and its bound take turns run by run, so both see the same load.
    std::vector<double> scan, bound, anchored;
    long matches = 0, atParagraphs = 0;
    int turns = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        matches = pcreLabels(text);
        bound.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        atParagraphs = pcreLabelsAtParagraphs(text);
        anchored.push_back(double(t.nsecsElapsed()) / 1e6);
        TSpeakerTurns s;
        t.restart();
        s.Scan(text);
        scan.push_back(double(t.nsecsElapsed()) / 1e6);
        turns = s.TurnCount();
    }
    const double scanMs = medianMs(scan), boundMs = medianMs(bound);
    std::printf("text %lld chars: Scan %.1f ms (%d turns), PCRE2 pass of the label pattern %.1f ms (%ld matches): "
                "%.2f x (target 1.3)\n",
                static_cast<long long>(text.size()), scanMs, turns, boundMs, matches, scanMs / boundMs);
    std::printf("  tried only at paragraph starts %.1f ms (%ld matches): %.2f x\n", medianMs(anchored), atParagraphs,
                scanMs / medianMs(anchored));

    // Keystrokes spread over the text: a letter, then every third a line break, every
    // fifth a backspace of the letter typed, as typing goes.
    TSpeakerTurns s;
    s.Scan(text);
    std::vector<double> perKey;
    unsigned seed = 11;
    qint64 worst = 0;
    for (int k = 0; k < keys; ++k) {
        seed = seed * 1103515245u + 12345u;
        const int at = int((seed >> 8) % unsigned(text.size() - 2)) + 1;
        const bool lineBreak = k % 3 == 2;
        text.insert(at, lineBreak ? QStringLiteral("\r\n") : QStringLiteral("x"));
        QElapsedTimer t;
        t.start();
        s.Update(text, at, 0, lineBreak ? 2 : 1);
        qint64 ns = t.nsecsElapsed();
        if (k % 5 == 4) {
            text.remove(at, lineBreak ? 2 : 1);
            t.restart();
            s.Update(text, at, lineBreak ? 2 : 1, 0);
            ns += t.nsecsElapsed();
        }
        worst = std::max(worst, ns);
        perKey.push_back(double(ns) / 1e6);
    }
    TSpeakerTurns fresh;
    fresh.Scan(text);
    const bool same = fresh.Labels() == s.Labels();
    std::printf("%d keystrokes at %lld chars: median %.4f ms, worst %.3f ms a keystroke (target 1 ms); "
                "the turns %s a fresh Scan\n",
                keys, static_cast<long long>(text.size()), medianMs(perKey), double(worst) / 1e6,
                same ? "equal" : "DIFFER FROM");
    return same ? 0 : 1;
}
