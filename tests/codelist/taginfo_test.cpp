/*
 * Checks how ReadTagList turns an ini file into code entries, down to the exact bytes. Fixtures
 * and small written files are read, each entry is dumped as one line with its fields parted by
 * "|", and the lines are compared with the expected ones. The results depend on the global ANSI
 * code set, so tests with text outside ASCII choose it first. Colours get a table of their own,
 * and the last tests pin down what is left in a list that was not empty, after an error and after
 * a normal read.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "codelist/TagInfo.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"

namespace {

// Sets the code set for one test and clears it on leaving, even when an assertion ends the test
// early. It clears rather than restores, so scopes can't be nested.
struct CodeSetScope {
    explicit CodeSetScope(const char *cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};

// One line per entry, fields in declared order, the colour number in hex (BBGGRR).
QByteArray Dump(const TTagInfo &t)
{
    // The colour number is padded to six digits, so 255 reads "0000ff". The colour and its text
    // are fields 4 and 5 counted from 0, and the colour table picks them out by that position.
    return t.Name + '|' + t.Abbr + '|' + t.BeginTag + '|' + t.EndTag + '|' +
           QByteArray::number(t.Color, 16).rightJustified(6, '0') + '|' + t.ColorHex + '|' + t.Ico + '|' +
           t.Description + '|' + t.RegExpr + '|' + t.RegExprCase;
}

// Entries one per line, so a failure shows readable text.
std::string Dump(const TTagArray &list)
{
    QByteArray out;
    for (const TTagInfo &t : list)
        out += Dump(t) + '\n';
    return out.toStdString();
}

// Adds the break after the last line that Dump writes too.
std::string Lines(const QList<QByteArray> &lines) { return (lines.join('\n') + '\n').toStdString(); }

// A list with one entry that no file contains, to show whether a read clears what was there.
TTagArray Old()
{
    TTagInfo t;
    t.Name = "old";
    return {t};
}

std::string Load(const QString &path)
{
    TTagArray list;
    ReadTagList(TIniFile(path), list);
    return Dump(list);
}

TEST(ReadTagList, Fixtures)
{
    CodeSetScope cs("UTF-8");
    // 2047 characters with a different ending, so a description that is cut short shows in the
    // comparison.
    const QByteArray longText = QByteArray(2000, 'x') + QByteArray(47, 'y');
    struct Case {
        const char *fixture;
        QList<QByteArray> entries;
    } cases[] = {
        {"separators.ini",
         {
             "A|A|<a>|</a>|0080ff|FF8000||||",
             "-||||000000|||||", // its keys are not read: no colour error either
             "-||||000000|||||",
             "--|DD|||000000|000000||||",
             "Name with blanks|NWB|||000000|000000||||",
             "||||000000|||||", // blank name: not a separator, but no keys read
             "B||||000000|000000||||",
         }},
        {"fields.ini",
         {
             "Lower||<l>||000000|000000||||",
             "Title||<t>||000000|000000||||",
             "Upper|Abcd|<u>|</u>|00ff00|00ff00|icons\\upper.ico|A note|\\bup\\b|TRUE",
             "Values|ab|<span class=\"x\" id=y>|</span>|ff0000|0000ff99||first|a=b|false",
             "Long||||000000|000000||" + longText + "||",
             // The caption holds what a double-byte code page holds in 4 bytes: two
             // Chinese characters, also in UTF-8; one that would not fit is dropped whole.
             QString::fromUtf8("Chinese|中文|<编码>||000000|000000||||").toUtf8(),
             QString::fromUtf8("Split|abc|||000000|000000||||").toUtf8(),
         }},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Load(DataPath(QStringLiteral("codelist/") + c.fixture)), Lines(c.entries)) << c.fixture;
}

TEST(ReadTagList, DoubleByteCodePage)
{
    CodeSetScope cs("GB18030");
    // The expected lines are converted as well, because the entries hold the bytes of the code
    // page and not UTF-8.
    const QList<QByteArray> expected{
        ToAnsi(QString::fromUtf8("访谈|中文|<编码>|</编码>|0000ff|FF0000||说明||")),
        "-||||000000|||||",
        ToAnsi(QString::fromUtf8("问题|问a|||000000|000000|||问题\\d+|")),
    };
    EXPECT_EQ(Load(DataPath("codelist/gb18030.ini")), Lines(expected));
}

TEST(ReadTagList, ColorConversion)
{
    // The number is built by swapping the pairs of digits: FF8000 becomes "$0080ff". Only the
    // first six characters count, so 0000ff99 gives ff0000, while the text is kept whole. A wrong
    // character shows up in its swapped place in the message: "12345g" turns into "$5g3412".
    struct Case {
        const char *line; // the colour line of the only section
        const char *expected; // Color|ColorHex, or the error's text
    } cases[] = {
        {"", "000000|000000"},
        {"color= \t ", "000000|000000"},
        {"color=FF8000", "0080ff|FF8000"},
        {"Color=aBcDeF", "efcdab|aBcDeF"},
        {"color=0000ff99", "ff0000|0000ff99"},
        {"color=#00ff00", "'$f00f#0' is not a valid integer value"},
        {"color=12345g", "'$5g3412' is not a valid integer value"},
        {"color=0x12ab", "'$ab120x' is not a valid integer value"},
        // Too short: the positions that are missing stay empty.
        {"color=ff80", "'$80ff' is not a valid integer value"},
        {"color=f", "'$f' is not a valid integer value"},
    };
    ScratchDir dir;
    for (const Case &c : cases) {
        // The same file is written over for each row.
        WriteBytes(dir.path("c.ini"), QByteArray("[C]\r\n") + c.line + "\r\n");
        TTagArray list;
        QByteArray got;
        try {
            ReadTagList(TIniFile(dir.path("c.ini")), list);
            // value(0) gives a blank entry if nothing was read, so the row fails on the comparison
            // and not on a bad index.
            got = Dump(list.value(0)).split('|').mid(4, 2).join('|');
        } catch (const EConvertError &e) {
            got = e.message().toUtf8();
        }
        EXPECT_EQ(got, QByteArray(c.expected)) << c.line;
    }
}

TEST(ReadTagList, ErrorKeepsWhatWasReadBefore)
{
    // Starts from an old entry, which must be gone afterwards even though the read fails.
    TTagArray list = Old();
    EXPECT_THROW(ReadTagList(TIniFile(DataPath("codelist/error.ini")), list), EConvertError);
    // The entry with the bad colour stays in the list, half filled: the colour text is kept, the
    // number is 0 and the fields after it are blank. A broken parent tree, by contrast, empties
    // the list.
    EXPECT_EQ(Dump(list), Lines({
                              "First|F|<f>|</f>|ff0000|0000FF|f.ico|d|x|",
                              "Bad|B|<b>|</b>|000000|#00ff00||||",
                          }));
}

TEST(ReadTagList, RebuildsTheListFromScratch)
{
    ScratchDir dir;
    TTagArray list = Old();
    // The file does not exist. That is no error; it reads as a list without codes and still clears
    // the old entry.
    ReadTagList(TIniFile(dir.path("none.ini")), list);
    EXPECT_TRUE(list.isEmpty());
    // The read before emptied the list, so the old entry is put back for the second case.
    list = Old();
    ReadTagList(TIniFile(DataPath("codelist/separators.ini")), list);
    ASSERT_EQ(list.size(), 7);
    EXPECT_EQ(list[0].Name, QByteArray("A"));
}

} // namespace
