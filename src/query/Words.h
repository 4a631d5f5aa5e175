#pragma once
// Words and paragraphs of a text, as the word counts, the text search and the
// query distances see them. Words follow the Unicode word rules of ICU's word
// break iterator, which splits Chinese and Japanese by its dictionary: a word is
// a stretch the iterator marks as letters, numbers, kana or ideographs; spaces and
// punctuation are none. A paragraph is a line that is not blank.
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <utility>
#include <vector>

// [begin, end) indexes of every word of text, in order.
std::vector<std::pair<int, int>> FindWords(QStringView text);
// Calls word(begin, end) for every word of text, in order, without keeping them.
void ForEachWord(QStringView text, const std::function<void(int, int)> &word);

// Where every paragraph of text starts, in order.
std::vector<int> ParagraphStarts(QStringView text);

// A word as it is counted: case folded.
QString FoldWord(QStringView word);

// Stop words: one a line, "#" starts a comment; folded as words are.
QSet<QString> ParseStopWords(const QByteArray &utf8);
// The languages with a shipped list.
QStringList StopWordLanguages();
// The list of a language: the user's own copy (StopWordFile) where there is one,
// else the shipped list.
QSet<QString> LoadStopWords(const QString &language);
// Where the user's copy of a language's list lives (it need not exist).
QString StopWordFile(const QString &language);
// The shipped list's bytes.
QByteArray ShippedStopWords(const QString &language);

struct TWordCountOptions {
    QSet<QString> StopWords; // folded
    int MinLength = 1;       // in characters (code points)
    int MinCount = 1;
};
struct TWordCount {
    QString Word; // folded
    qint64 Count = 0;
};
using TWordCounts = std::vector<TWordCount>;

// Counts words, tags never among them: feed it texts without tags (or stretches of
// one), then take the list.
class TWordCounter {
public:
    explicit TWordCounter(TWordCountOptions options = {});
    void Add(QStringView text);
    void Merge(const TWordCounter &other);
    // Most frequent first, then by word; only those with MinCount or more.
    TWordCounts Result() const;
    qint64 Words() const { return words; } // counted words in all (stop words left out)

private:
    TWordCountOptions options;
    QHash<QString, qint64> counts;
    qint64 words = 0;
};

// A table for spreadsheets (UTF-8 with a byte-order mark, the rules of the
// program's other tables): Word, Count.
QByteArray FormatWordCountsCsv(const TWordCounts &counts);
