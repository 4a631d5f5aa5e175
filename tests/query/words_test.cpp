// Word counts of an English and a Chinese transcript against counts made apart
// from the program's word rules.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QRegularExpression>

#include "TestSupport.h"
#include "formats/DocumentText.h"
#include "platform/Paths.h"
#include "query/Run.h"
#include "query/Words.h"
#include "study/StudyFixture.h"

namespace {

// The order matters: withinCode is a place in this array, so 1 means A and 2 means B, while -1
// counts the whole text.
const TTagArray codes = {StudyCode("Q", "<Q>", "</Q>"), StudyCode("A", "<A>", "</A>"),
                         StudyCode("B", "<B>", "</B>")};

// The map drops the ranking, so the order of the counts needs a check of its own.
QMap<QString, qint64> asMap(const TWordCounts &counts)
{
    QMap<QString, qint64> m;
    for (const TWordCount &c : counts)
        m[c.Word] = c.Count;
    return m;
}

QMap<QString, qint64> countsOf(const QString &file, const TWordCountOptions &o = {}, int withinCode = -1)
{
    return asMap(RunWordCounts(o, codes, {DataPath("query/" + file)}, withinCode, nullptr, 1));
}

} // namespace

TEST(WordCounts, EnglishTranscriptAsSplitByHand)
{
    // Apart from the word rules: tags cut out, runs of letters and digits with an
    // apostrophe inside a word, small letters.
    QString text = ReadDocumentText(DataPath("query/english.txt"));
    text.remove(QRegularExpression(QStringLiteral("</?[QAB]>")));
    QMap<QString, qint64> expected;
    // An apostrophe, straight or curly, joins a word only when letters follow: "don't" is one
    // word, while "dogs'" gives dogs.
    const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+(?:['\u2019]\\p{L}+)*"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        ++expected[it.next().captured().toLower()];
    EXPECT_EQ(expected.value("hard"), 2); // the split itself is right
    EXPECT_EQ(countsOf("english.txt"), expected);
}

TEST(WordCounts, ChineseTranscriptByDictionaryWords)
{
    // A character inside a longer word does not count for the shorter one: 家 has 1, although it
    // also stands in 搬家 and 家人.
    const QMap<QString, qint64> all = {
        {"我们", 2}, {"搬家", 2}, {"很", 2}, {"很好", 2}, {"学校", 2}, {"的", 1}, {"时候", 1}, {"难过", 1},
        {"家人", 1}, {"帮助", 1}, {"了", 1}, {"以后", 1}, {"生活", 1}, {"离", 1}, {"家", 1}, {"近", 1}};
    EXPECT_EQ(countsOf("chinese.txt"), all);
    ScratchDir exe;
    QFile::copy(VELMORA_SOURCE_DIR "/res/stopwords-zh.txt", exe.path("stopwords-zh.txt"));
    TWordCountOptions o;
    o.StopWords = LoadStopWords("zh");
    // Stop words go as whole words: 很 is dropped while 很好 keeps its 2, which leaves 12 of the 16
    // entries.
    QMap<QString, qint64> kept = all;
    for (const char *w : {"我们", "很", "的", "了"})
        kept.remove(QString::fromUtf8(w));
    EXPECT_EQ(countsOf("chinese.txt", o), kept);
}

TEST(WordCounts, OptionsAndCodes)
{
    // Both limits include their own value: a least length of 4 keeps "felt" but drops "and", and a
    // least count of 2 keeps "hard", found twice.
    struct Case {
        int minLength, minCount, code;
        QMap<QString, qint64> expected;
    } cases[] = {
        {1, 1, 1, {{"it", 1}, {"felt", 1}, {"hard", 2}, {"and", 1}, {"slow", 1}}},
        {4, 1, 1, {{"felt", 1}, {"hard", 2}, {"slow", 1}}},
        {1, 2, 1, {{"hard", 2}}},
        {1, 1, 2, {{"family", 1}, {"helped", 1}}},
    };
    for (const Case &c : cases) {
        TWordCountOptions o;
        o.MinLength = c.minLength;
        o.MinCount = c.minCount;
        EXPECT_EQ(countsOf("english.txt", o, c.code), c.expected) << c.minLength << " " << c.minCount;
    }
    const TWordCounts ranked = RunWordCounts({}, codes, {DataPath("query/english.txt")}, 1, nullptr, 1);
    EXPECT_EQ(ranked.front().Word, "hard");
}

TEST(WordCounts, UsersOwnStopWordsComeFirst)
{
    ScratchDir exe;
    QTemporaryDir data;
    SetUserDataDir(data.path());
    WriteBytes(exe.path("stopwords-en.txt"), "# shipped\nThe\nand\n");
    EXPECT_EQ(LoadStopWords("en"), (QSet<QString>{"the", "and"}));
    // The user's file replaces the shipped list and is not added to it, so "the" and "and" are
    // gone. Text after # is cut off, with the blank before it.
    WriteBytes(StopWordFile("en"), "mine # my own\n");
    EXPECT_EQ(LoadStopWords("en"), QSet<QString>{"mine"});
    // Set back while the folder still exists, as QTemporaryDir deletes it at the end of the test.
    SetUserDataDir(QString());
}

TEST(WordCounts, TableGuardsFormulas)
{
    const QString csv = QString::fromUtf8(FormatWordCountsCsv({{"=x", 3}, {"a", 1}}));
    EXPECT_TRUE(csv.contains("Word,Count\r\n'=x,3\r\na,1\r\n")) << csv.toStdString();
}
