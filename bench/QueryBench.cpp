// Code queries, text search and word counts against their bounds, in one run on
// the same data:
// - a two-operator query and a phrase search over generated transcripts (1000 of
//   200 000 characters by default) on every core, against every document read as
//   Open File reads it and the same searches run with PCRE2 JIT on every core: each
//   code's segment pattern (the tags a query must see past) and, for the search, the
//   phrase;
// - the same query as the window runs it (StreamQueryKept, the results handed over
//   document by document with their contexts, as the segments pane keeps them);
// - the first results: the same query over one document, as the open document;
// - word counts of 10 MB of Chinese against ICU's word iteration over the same text.
//
//   velmora_query_bench [--runs N] [--documents N] [--size CHARS] [--threads N]
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <unicode/ubrk.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "PcreCount.h"
#include "Workload.h"
#include "codelist/TagInfo.h"
#include "formats/DocumentText.h"
#include "formats/IniFile.h"
#include "query/Run.h"
#include "stats/Statistics.h"
#include "study/Study.h"

namespace {

// One compiled PCRE2 pattern; matches counted over a text.
class Pcre {
public:
    Pcre(const QString &pattern, uint32_t options)
    {
        int error = 0;
        PCRE2_SIZE at = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                             &error, &at, nullptr);
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        match = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    ~Pcre()
    {
        pcre2_match_data_free(match);
        pcre2_code_free(code);
    }
    long Count(const QString &text) const { return CountPcreMatches(code, match, text); }

private:
    pcre2_code *code = nullptr;
    pcre2_match_data *match = nullptr;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 3, documents = 1000, size = 200000, threads = 0;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--runs")
            runs = std::max(1, args[i + 1].toInt());
        if (args[i] == "--documents")
            documents = std::max(1, args[i + 1].toInt());
        if (args[i] == "--size")
            size = std::max(1000, args[i + 1].toInt());
        if (args[i] == "--threads")
            threads = std::max(0, args[i + 1].toInt());
    }
    QTemporaryDir tmp;
    QStringList paths;
    for (int d = 0; d < documents; ++d) {
        const Workload w = MakeWorkload(size, 11 + unsigned(d));
        if (d == 0) {
            QFile f(tmp.filePath("codes.ini"));
            f.open(QIODevice::WriteOnly);
            f.write(w.codeList);
        }
        paths << tmp.filePath(QStringLiteral("doc%1.txt").arg(d + 1, 4, 10, QChar('0')));
        QFile f(paths.back());
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("\xEF\xBB\xBF") + w.text.toUtf8());
    }
    TTagArray tags;
    ReadTagList(TIniFile(tmp.filePath("codes.ini")), tags);
    const TTagArray codes = CountedCodes(tags);
    const QString a = QString::fromLatin1(codes[0].Name), b = QString::fromLatin1(codes[1].Name),
                  c = QString::fromLatin1(codes[2].Name);
    const TQuery query = TQuery::Parse(QStringLiteral("\"%1\" AND \"%2\" OR \"%3\"").arg(a, b, c), codes);
    TSearchOptions search;
    search.Text = QStringLiteral("I think");
    search.Mode = TSearchMode::Phrase;

    // The bound: read, then each code's segment pattern (and the phrase) with PCRE2.
    const auto boundOn = [&](bool phrase) {
        return [&, phrase] {
            OnThreads(int(paths.size()), threads, [&](int i) {
                thread_local std::vector<std::unique_ptr<Pcre>> patterns;
                thread_local std::unique_ptr<Pcre> words;
                if (patterns.empty())
                    for (const TTagInfo &tag : codes)
                        patterns.push_back(std::make_unique<Pcre>(SegmentPattern(tag), PCRE2_DOTALL));
                if (!words)
                    words = std::make_unique<Pcre>(SearchPattern(search), PCRE2_CASELESS);
                const QString text = ReadDocumentText(paths[i]);
                long n = 0;
                for (const auto &p : patterns)
                    n += p->Count(text);
                if (phrase)
                    n += words->Count(text);
                if (n < 0)
                    std::puts("");
            });
        };
    };
    const double queryBound = medianMs(runs, boundOn(false));
    const double queryMs = medianMs(runs, [&] { RunQuery(query, codes, paths, {}, threads); });
    // What Query does for the segments pane: each document's results kept with
    // their contexts as it is delivered, the text let go.
    const double windowMs = medianMs(runs, [&] {
        std::vector<TDocumentSegments> pane;
        StreamQueryKept(
            query, codes, paths,
            [&](int, TDocumentSegments &&d) {
                if (!d.Segments.empty())
                    pane.push_back(std::move(d));
            },
            threads);
    });
    const double searchBound = medianMs(runs, boundOn(true));
    const double searchMs = medianMs(runs, [&] { RunSearch(search, codes, paths, -1, {}, threads); });
    const QString first = ReadDocumentText(paths[0]);
    const double firstMs = medianMs(runs, [&] { QuerySegments(query, first, codes); });

    // 10 MB of Chinese: the Chinese lines of the transcripts, tags left out.
    QString chinese;
    for (int seed = 0; chinese.size() < 5'000'000; ++seed) {
        const TQueryText doc(MakeWorkload(1'000'000, 99 + unsigned(seed)).text, codes);
        for (const QString &line : doc.Text().split(QStringLiteral("\r\n")))
            if (std::any_of(line.begin(), line.end(), [](QChar ch) { return ch.unicode() >= 0x4E00 && ch.unicode() < 0xA000; }))
                chinese += line + QStringLiteral("\r\n");
    }
    const double icuMs = medianMs(runs, [&] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator *it = ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar *>(chinese.utf16()),
                                       int32_t(chinese.size()), &status);
        long words = 0;
        for (int32_t e = ubrk_next(it); e != UBRK_DONE; e = ubrk_next(it))
            if (ubrk_getRuleStatus(it) >= UBRK_WORD_NONE_LIMIT)
                ++words;
        ubrk_close(it);
        if (words < 0)
            std::puts("");
    });
    const double countMs = medianMs(runs, [&] {
        TWordCounter counter;
        counter.Add(chinese);
        counter.Result();
    });

    std::printf("%d documents of %d characters, %d runs, %d threads (0: every core of %d), median ms\n", documents,
                size, runs, threads, QThread::idealThreadCount());
    std::printf("query   %s: %.0f, bound %.0f, ratio %.2f (at most 1.3)\n", qPrintable(query.Text()), queryMs,
                queryBound, queryMs / queryBound);
    std::printf("search  \"%s\": %.0f, bound %.0f, ratio %.2f (at most 1.3)\n", qPrintable(search.Text), searchMs,
                searchBound, searchMs / searchBound);
    std::printf("query as the window keeps it: %.0f, ratio %.2f (at most 1.3)\n", windowMs, windowMs / queryBound);
    std::printf("first results (one document): %.1f ms (at most 200)\n", firstMs);
    std::printf("word counts of %.1f MB of Chinese: %.0f, ICU iteration %.0f, ratio %.2f (at most 1.5)\n",
                double(chinese.size()) * 2 / 1e6, countMs, icuMs, countMs / icuMs);
    return 0;
}
