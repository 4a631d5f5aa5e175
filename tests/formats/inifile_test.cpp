/*
 * Checks TIniFile against small files in a scratch directory: how lines parse, how names match,
 * how marked Unicode files become text in the current code set, and where long lists and values
 * are cut. Apart from the missing-file test, each test writes bytes through the fixture, opens a
 * TIniFile on the returned path and compares what it reads back. The code set is chosen outside
 * the reader, so tests that depend on it keep a CodeSetScope alive while they read. The last test
 * covers when the file is read again.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "formats/IniFile.h"

namespace {

// Sets the ANSI code set for one block and resets it with an empty name on leaving. The destructor
// also runs when an ASSERT returns early, so one test's code set does not leak into the next.
struct CodeSetScope {
    explicit CodeSetScope(const char *cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};

// Mixed line ends on purpose: CR LF, lone LF and lone CR all end a line.
const QByteArray Syntax = "; leading comment\r\n"
                          "orphan=before any section\r\n"
                          "\r\n"
                          "[Codes]\r\n"
                          "plain=value\n"
                          "  spaced key  =  \tpadded value\t \r\n"
                          "Mixed=case\r"
                          "dq=\"  quoted  \"\r\n"
                          "sq='single'\r\n"
                          "mismatch=\"open'\r\n"
                          "lone=\"\r\n"
                          "empty=\r\n"
                          "eq=<b class=\"x\">\r\n"
                          "dup=first\r\n"
                          "dup=second\r\n"
                          "=no name\r\n"
                          "noequals\r\n"
                          ";comment=hidden\r\n"
                          "  ;indented=hidden\r\n"
                          "[codes]\r\n"
                          "plain=same name again\r\n"
                          "  [ Padded ]  trailing text\r\n"
                          "k=v\r\n"
                          "[broken\r\n";

class IniFileTest : public ::testing::Test {
protected:
    // Writes the bytes and returns the full path, ready for the TIniFile constructor. Calls that
    // leave out the name share test.ini, so a later write replaces the earlier content; the batch
    // test relies on this.
    QString write(const QByteArray &bytes, const QString &name = "test.ini")
    {
        WriteBytes(dir.path(name), bytes);
        return dir.path(name);
    }
    ScratchDir dir;
};

TEST_F(IniFileTest, ReadsValuesLikeTheProfileReader)
{
    TIniFile ini(write(Syntax));
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Codes", "plain", "value"},
        {"CODES", "PLAIN", "value"},
        {"Codes", "spaced key", "padded value"},
        {"Codes", "mixed", "case"},
        {"Codes", "dq", "  quoted  "},
        {"Codes", "sq", "single"},
        {"Codes", "mismatch", "\"open'"},
        {"Codes", "lone", "\""},
        {"Codes", "empty", ""},
        {"Codes", "eq", "<b class=\"x\">"},
        {"Codes", "dup", "first"},
        {"Codes", "noequals", "DEF"},
        {"Codes", ";comment", "DEF"},
        {"Codes", "missing", "DEF"},
        {"Nowhere", "plain", "DEF"},
        {" Padded ", "k", "v"},
        {"Padded", "k", "DEF"},
    };
    // DEF marks a failed lookup and so differs from a key that is present but empty, which reads
    // as "". Names match without regard to case, and the first of two equal keys wins. Spaces
    // around a key are dropped, but those inside section brackets belong to the name: " Padded "
    // is found and "Padded" is not. Quotes go only as a matching pair, so "open' and a single "
    // come back as written.
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "DEF"), QByteArray(c.expected)) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, ListsSectionsAndKeysInFileOrder)
{
    TIniFile ini(write(Syntax));
    EXPECT_EQ(ini.ReadSections(), (QList<QByteArray>{"Codes", "codes", " Padded "}));
    // The key list is looser than the lookup: "dup" appears twice, and "noequals" is listed
    // although reading it gives the default. Comment lines and the line with no name before its
    // "=" are left out.
    const QList<QByteArray> codesKeys{"plain", "spaced key", "Mixed", "dq", "sq", "mismatch", "lone",
                                      "empty", "eq", "dup", "dup", "noequals"};
    EXPECT_EQ(ini.ReadSection("Codes"), codesKeys);
    // A second section of the same name answers with the first one's keys.
    EXPECT_EQ(ini.ReadSection("codes"), codesKeys);
    // "[broken" has no closing bracket, so it opens no section and counts as a key of the section
    // above it.
    EXPECT_EQ(ini.ReadSection(" Padded "), (QList<QByteArray>{"k", "[broken"}));
    EXPECT_TRUE(ini.ReadSection("Nowhere").isEmpty());
}

TEST_F(IniFileTest, MissingFileHasNoSections)
{
    // This file is never created, so the constructor and both reads must cope without it.
    TIniFile ini(dir.path("none.ini"));
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    EXPECT_EQ(ini.ReadString("a", "b", "DEF"), QByteArray("DEF"));
}

TEST_F(IniFileTest, ConvertsMarkedFilesToTheCodePage)
{
    const QString text = QString::fromUtf8("[中文]\r\nabbr=编码\r\n");
    // Both arrays start with their byte order mark, and the loop adds each UTF-16 unit in the two
    // byte orders. For 中, U+4E2D, it adds 2D 4E to le and 4E 2D to be.
    QByteArray le("\xFF\xFE", 2), be("\xFE\xFF", 2);
    for (QChar c : text) {
        char16_t u = c.unicode();
        le.append(char(u & 0xff)).append(char(u >> 8));
        be.append(char(u >> 8)).append(char(u & 0xff));
    }
    struct Case {
        const char *codeSet;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-8", le},
        {"UTF-8", be},
        {"GB18030", "\xEF\xBB\xBF" + text.toUtf8()},
        {"GB18030", le},
        {"GB18030", "[\xD6\xD0\xCE\xC4]\r\nabbr=\xB1\xE0\xC2\xEB\r\n"}, // 8-bit, no mark
        // The code page holds neither character: the listed "??" still finds its keys.
        {"ISO-8859-1", be},
    };
    for (const Case &c : cases) {
        CodeSetScope cs(c.codeSet);
        TIniFile ini(write(c.bytes));
        // The expected name goes through ToAnsi under the same code set as the file, so one pair
        // of checks serves every row. "ABBR" against the file's "abbr" shows that case is still
        // ignored after the conversion.
        const QByteArray name = ToAnsi(QString::fromUtf8("中文"));
        EXPECT_EQ(ini.ReadSections(), QList<QByteArray>{name}) << c.codeSet;
        EXPECT_EQ(ini.ReadString(name, "ABBR", ""), ToAnsi(QString::fromUtf8("编码"))) << c.codeSet;
    }
}

TEST_F(IniFileTest, DoubleByteNamesAreNotCaseFoldedByteWise)
{
    // The second bytes 'A' and 'a' belong to two different characters.
    CodeSetScope cs("GB18030");
    // The two names differ only in 0x41 against 0x61. Folding case byte by byte would make them
    // equal, and the read below would then answer "1" from the first section.
    TIniFile ini(write("[\x81\x41]\r\nk=1\r\n[\x81\x61]\r\nk=2\r\n"));
    EXPECT_EQ(ini.ReadSections().size(), 2);
    EXPECT_EQ(ini.ReadString("\x81\x61", "k", ""), QByteArray("2"));
}

TEST_F(IniFileTest, KeepsToTheBufferLimits)
{
    CodeSetScope cs("UTF-8");
    // Names of five bytes take six with their zero; the list ends with one more zero.
    QByteArray many, keys = "[keys]\r\n";
    for (int i = 0; i < 3000; ++i) {
        // Counting from 10000 and cutting the first digit pads the number to four places: i = 7
        // gives "10007", then "0007", then "s0007". Equal lengths keep the limit easy to work out.
        QByteArray n = QByteArray::number(10000 + i).mid(1).prepend('s');
        many += "[" + n + "]\r\n";
        keys += n + "=v\r\n";
    }
    TIniFile sections(write(many, "many.ini"));
    const QList<QByteArray> names = sections.ReadSections();
    // 2730 names of six bytes fill 16380 of the 16383 bytes, and another would not fit whole.
    // Numbering starts at zero, so the last name kept is s2729.
    ASSERT_EQ(names.size(), 16383 / 6);
    EXPECT_EQ(names.last(), QByteArray("s2729"));
    TIniFile keyList(write(keys, "keys.ini"));
    EXPECT_EQ(keyList.ReadSection("keys").size(), 16383 / 6);

    // Values keep the whole characters that fit in 2047 bytes.
    const QString chinese = QString::fromUtf8("中");
    // The limit counts bytes of the code set and never splits a character. After 2046 letters the
    // three bytes of 中 would end at 2049, so it is dropped whole. In GB18030 it takes two bytes,
    // so 1023 of them make 2046. The quoted row shows that the quotes do not use up any of the
    // 2047.
    struct Case {
        const char *codeSet;
        QString value, expected;
    } cases[] = {
        {"UTF-8", QString(3000, 'x'), QString(2047, 'x')},
        {"UTF-8", '"' + QString(3000, 'y') + '"', QString(2047, 'y')},
        {"UTF-8", QString(2046, 'a') + chinese, QString(2046, 'a')},
        {"UTF-8", QString(2045, 'a') + QString::fromUtf8("😀"), QString(2045, 'a')},
        {"GB18030", chinese.repeated(1200), chinese.repeated(1023)},
    };
    for (const Case &c : cases) {
        CodeSetScope valueSet(c.codeSet);
        // The file is marked UTF-8 whatever the row's code set, so the GB18030 row also shows that
        // the limit applies after conversion: 2047 bytes of UTF-8 would hold just 682 of these
        // characters.
        TIniFile values(write("\xEF\xBB\xBF" + ("[v]\r\nk=" + c.value + "\r\n").toUtf8(), "values.ini"));
        EXPECT_EQ(values.ReadString("v", "k", ""), ToAnsi(c.expected)) << c.codeSet << " " << c.value.size();
    }
}

TEST_F(IniFileTest, ReadsTheFileOncePerBatchAndAfreshOtherwise)
{
    const QString path = write("[a]\r\nk=1\r\n");
    TIniFile ini(path);
    {
        // While the batch lives, reads answer from the content first loaded, so the rewrite below
        // stays unseen and section "a" remains.
        TIniFile::Batch batch(ini);
        EXPECT_EQ(ini.ReadString("a", "k", ""), QByteArray("1"));
        write("[b]\r\nk=2\r\n");
        EXPECT_EQ(ini.ReadString("a", "k", ""), QByteArray("1"));
        EXPECT_EQ(ini.ReadSections(), QList<QByteArray>{"a"});
    }
    EXPECT_EQ(ini.ReadSections(), QList<QByteArray>{"b"});
    // With no batch open, the same TIniFile sees a rewrite at its next call.
    write("[c]\r\n");
    EXPECT_EQ(ini.ReadSections(), QList<QByteArray>{"c"});
}

} // namespace
