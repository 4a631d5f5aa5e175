/*
 * Splits text into words by ICU's rules, finds where paragraphs start, and counts words apart from
 * stop words. Counting folds case first, so stop words and counted words meet in the same form.
 * Each counter can work on its own piece of text and be merged into another later. The least count
 * is applied only when the result is asked for, after all merging.
 */
#include "query/Words.h"

#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <QFile>

#include <algorithm>
#include <memory>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "stats/Csv.h"

namespace {

struct BreakCloser {
    void operator()(UBreakIterator *it) const { ubrk_close(it); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakCloser>;

// ICU keeps one word iterator's rules and dictionaries loaded; a clone per use
// is cheap and lets threads work apart.
BreakIterator wordIterator(QStringView text)
{
    // The iterator reads the caller's characters in place, so the text must outlive it. ICU's
    // warnings are not failures and pass this check.
    UErrorCode status = U_ZERO_ERROR;
    BreakIterator it(ubrk_open(UBRK_WORD, "", reinterpret_cast<const UChar *>(text.utf16()),
                               int32_t(text.size()), &status));
    if (U_FAILURE(status) || !it)
        throw EPlatformError(QStringLiteral("The word rules cannot be loaded (%1)").arg(u_errorName(status)));
    return it;
}

bool lineBreak(QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2029) || c == QChar(0x2028); }

// Counts a surrogate pair as one character, and a stray half as one too.
int codePoints(QStringView s)
{
    int n = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (!(s[i].isLowSurrogate() && i > 0 && s[i - 1].isHighSurrogate()))
            ++n;
    return n;
}

} // namespace

void ForEachWord(QStringView text, const std::function<void(int, int)> &word)
{
    if (text.isEmpty())
        return;
    BreakIterator it = wordIterator(text);
    int32_t begin = ubrk_first(it.get());
    // The rule status belongs to the boundary just reached, and so to the piece from begin to end.
    // Pieces below the limit are spaces and punctuation: "Hi, you" gives (0, 2) and (4, 7).
    for (int32_t end = ubrk_next(it.get()); end != UBRK_DONE; begin = end, end = ubrk_next(it.get()))
        if (ubrk_getRuleStatus(it.get()) >= UBRK_WORD_NONE_LIMIT)
            word(int(begin), int(end));
}

std::vector<std::pair<int, int>> FindWords(QStringView text)
{
    std::vector<std::pair<int, int>> out;
    ForEachWord(text, [&](int b, int e) { out.emplace_back(b, e); });
    return out;
}

std::vector<int> ParagraphStarts(QStringView text)
{
    std::vector<int> out;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype e = i;
        while (e < text.size() && !lineBreak(text[e]))
            ++e;
        // Only a line with something above the space character starts a paragraph, so blank lines
        // and the empty line between \r and \n give none: "One\r\n\r\nTwo" gives 0 and 7. The
        // start recorded is the line's own, leading spaces included.
        for (qsizetype k = i; k < e; ++k)
            if (text[k].unicode() > 32) {
                out.push_back(int(i));
                break;
            }
        i = e + 1;
    }
    return out;
}

QString FoldWord(QStringView word) { return word.toString().toCaseFolded(); }

// One word a line, with # opening a comment: "The # article" gives "the". Trimming also removes
// the \r of Windows line ends.
QSet<QString> ParseStopWords(const QByteArray &utf8)
{
    QSet<QString> out;
    for (const QString &line : QString::fromUtf8(utf8).split(u'\n')) {
        const QString w = line.section(u'#', 0, 0).trimmed();
        if (!w.isEmpty())
            out.insert(FoldWord(w));
    }
    return out;
}

QStringList StopWordLanguages() { return {QStringLiteral("en"), QStringLiteral("zh")}; }

QString StopWordFile(const QString &language)
{
    return UserDataDir() + QStringLiteral("stopwords-%1.txt").arg(language);
}

QByteArray ShippedStopWords(const QString &language)
{
    QFile f(ExeDir() + QStringLiteral("stopwords-%1.txt").arg(language));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QSet<QString> LoadStopWords(const QString &language)
{
    // A list that cannot be opened gives an empty set, so counting goes on with no word left out.
    QFile f(FixedFile(QStringLiteral("stopwords-%1.txt").arg(language)));
    return f.open(QIODevice::ReadOnly) ? ParseStopWords(f.readAll()) : QSet<QString>();
}

TWordCounter::TWordCounter(TWordCountOptions o) : options(std::move(o)) {}

void TWordCounter::Add(QStringView text)
{
    QString folded;
    ForEachWord(text, [&](int b, int e) {
        const QStringView w = text.mid(b, e - b);
        // Length is measured in whole characters before folding. A least length of 1 or below
        // needs no test, as a word has at least one.
        if (options.MinLength > 1 && codePoints(w) < options.MinLength)
            return;
        // Most words of most scripts fold to themselves: no copy to compare.
        bool plain = true;
        // Half a surrogate pair cannot show how its letter folds, so words holding one always go
        // through FoldWord.
        for (QChar c : w)
            if (c.unicode() >= 0x80 ? c.toCaseFolded() != c || c.isSurrogate() : (c >= u'A' && c <= u'Z')) {
                plain = false;
                break;
            }
        folded = plain ? w.toString() : FoldWord(w);
        if (options.StopWords.contains(folded))
            return;
        ++counts[folded];
        ++words;
    });
}

// Adds the plain sums without looking at MinCount: a word found once in each of three documents
// must still reach a least count of 3.
void TWordCounter::Merge(const TWordCounter &other)
{
    for (auto it = other.counts.cbegin(); it != other.counts.cend(); ++it)
        counts[it.key()] += it.value();
    words += other.words;
}

TWordCounts TWordCounter::Result() const
{
    TWordCounts out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() >= options.MinCount)
            out.push_back({it.key(), it.value()});
    // Each word occurs once here, so breaking ties by word fixes the order fully, whatever order
    // the counters were merged in.
    std::sort(out.begin(), out.end(), [](const TWordCount &a, const TWordCount &b) {
        return a.Count != b.Count ? a.Count > b.Count : a.Word < b.Word;
    });
    return out;
}

QByteArray FormatWordCountsCsv(const TWordCounts &counts)
{
    QString out;
    AppendCsvRow(out, {QStringLiteral("Word"), QStringLiteral("Count")});
    for (const TWordCount &c : counts)
        AppendCsvRow(out, {c.Word, QString::number(c.Count)}, {1});
    return CsvBytes(out);
}
