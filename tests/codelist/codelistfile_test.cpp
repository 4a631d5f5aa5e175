/*
 * Checks that a code list can be edited in place without disturbing the lines around the edit. A
 * list is parsed from bytes, changed through its methods and turned back into bytes, which are
 * compared with the full expected file. Further tests look up sections and values directly, and
 * write lists to disk for TIniFile to read back. The last test changes the global ANSI code set,
 * which has to be set before any text is converted and is cleared at the end.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "TestSupport.h"
#include "codelist/CodeListFile.h"
#include "platform/CodePage.h"
#include "formats/IniFile.h"
#include "formats/TextFile.h"

namespace {

// A hand-edited list: opening comments, a comment above a code, an unknown key,
// spacing around "=", CR LF breaks and no break after the last line.
const QByteArray Hand = "; my codes\r\n"
                        "\r\n"
                        "[Praise]\r\n"
                        "abbr = PRS\r\n"
                        "mine=kept\r\n"
                        "\r\n"
                        "; about blame\r\n"
                        "[Blame]\r\n"
                        "abbr=BLM\r\n"
                        "\r\n"
                        "[Family]\r\n"
                        "abbr=FAM";

// One row of the table: a label shown on failure, the change to make, and the bytes of the whole
// file expected after it.
struct Edit {
    const char *what;
    std::function<void(TCodeListFile &)> edit;
    QByteArray bytes;
};

// Comparing whole files catches any stray change to comments, blank lines or spacing. Setting
// "ABBR" in "praise" also shows that names match in any case, while the file keeps its own
// spelling and the blanks around "=".
TEST(CodeListFile, EditsKeepEveryOtherLine)
{
    // Most expectations are made by replacing text in a copy of Hand, since replace changes its
    // object in place. Positions count sections from 0, and -1 means the end. A move counts them
    // with the moved section still in the list: Blame is section 1, and moving it to 2, in front
    // of Family, leaves it where it is.
    const Edit cases[] = {
        {"nothing", [](TCodeListFile &) {}, Hand},
        {"set a value",
         [](TCodeListFile &f) { f.SetValue("praise", "ABBR", "PR"); },
         QByteArray(Hand).replace("abbr = PRS", "abbr = PR")},
        {"add a key after the section's last key",
         [](TCodeListFile &f) { f.SetValue("Blame", "parent", "Praise"); },
         QByteArray(Hand).replace("abbr=BLM\r\n", "abbr=BLM\r\nparent=Praise\r\n")},
        {"add a key to the last line", [](TCodeListFile &f) { f.SetValue("Family", "color", "00ff00"); },
         Hand + "\r\ncolor=00ff00\r\n"},
        {"remove a key", [](TCodeListFile &f) { f.SetValue("Praise", "mine", ""); },
         QByteArray(Hand).replace("mine=kept\r\n", "")},
        {"rename", [](TCodeListFile &f) { f.RenameSection("Blame", "Critique"); },
         QByteArray(Hand).replace("[Blame]", "[Critique]")},
        {"add at the end", [](TCodeListFile &f) { f.AddSection("Work"); }, Hand + "\r\n\r\n[Work]\r\n"},
        {"add in front of a code and its comment", [](TCodeListFile &f) { f.AddSection("Work", 1); },
         QByteArray(Hand).replace("; about blame", "[Work]\r\n\r\n; about blame")},
        {"move the last to the front", [](TCodeListFile &f) { f.MoveSection("Family", 0); },
         "; my codes\r\n\r\n[Family]\r\nabbr=FAM\r\n\r\n[Praise]\r\nabbr = PRS\r\nmine=kept\r\n\r\n"
         "; about blame\r\n[Blame]\r\nabbr=BLM\r\n"},
        {"move a code with its comment to the end", [](TCodeListFile &f) { f.MoveSection("Blame", -1); },
         "; my codes\r\n\r\n[Praise]\r\nabbr = PRS\r\nmine=kept\r\n\r\n[Family]\r\nabbr=FAM\r\n\r\n"
         "; about blame\r\n[Blame]\r\nabbr=BLM\r\n"},
        {"move to where it is", [](TCodeListFile &f) { f.MoveSection("Blame", 2); }, Hand},
        {"remove a code with its comment", [](TCodeListFile &f) { f.RemoveSection("Blame"); },
         QByteArray(Hand).replace("; about blame\r\n[Blame]\r\nabbr=BLM\r\n\r\n", "")},
        {"remove the last", [](TCodeListFile &f) { f.RemoveSection("Family"); },
         QByteArray(Hand).replace("\r\n\r\n[Family]\r\nabbr=FAM", "\r\n")},
        {"a value the reader would trim or unquote goes in quotes",
         [](TCodeListFile &f) {
             // Without quotes the reader would drop the leading blank.
             f.SetValue("Family", "begin", " <f>");
             // The reader takes off one outer pair of quotes, so a value that has its own gets a
             // second pair around it.
             f.SetValue("Family", "end", "\"x\"");
         },
         Hand + "\r\nbegin=\" <f>\"\r\nend=\"\"x\"\"\r\n"},
    };
    for (const Edit &c : cases) {
        // Parsed anew for each row, so that no edit builds on the one before.
        TCodeListFile f = TCodeListFile::FromBytes(Hand);
        c.edit(f);
        // As std::string the bytes print as text when a row fails.
        EXPECT_EQ(f.Bytes().toStdString(), c.bytes.toStdString()) << c.what;
    }
}

TEST(CodeListFile, ReadsWhatTheReaderReads)
{
    // Hand has no break after its last line, so one is added before the second [Family]. The last
    // line, "novalue", has no "=" and must do no harm.
    const TCodeListFile f = TCodeListFile::FromBytes(Hand + "\r\n[Family]\r\nabbr=SECOND\r\nbegin=\"<f> \"\r\nnovalue");
    // Both sections of the same name are listed, though a lookup by name reaches only the first.
    EXPECT_EQ(f.Sections(), (QList<QByteArray>{"Praise", "Blame", "Family", "Family"}));
    EXPECT_EQ(f.Value("PRAISE", "Abbr"), "PRS");
    EXPECT_EQ(f.Value("Family", "abbr"), "FAM"); // the first section of a name counts
    // A missing key and a missing section both give an empty value, so a caller can't tell them
    // from a key that is set to nothing.
    EXPECT_EQ(f.Value("Praise", "begin"), "");
    EXPECT_EQ(f.Value("Nothing", "abbr"), "");
}

// Whatever is set, TIniFile reads back exactly, in each encoding a list may have.
TEST(CodeListFile, ValuesSetAreReadBackByTheReader)
{
    SetAnsiCodeSet("GB18030");
    QTemporaryDir dir;
    // Each of these would change if written bare or unquoted carelessly: outer blanks, a pair of
    // quotes, a lone quote, or a "=" inside the value.
    const QByteArray values[] = {"plain", " lead", "trail\t", "\"quoted\"", "'single'", "a=b", "\"half"};
    // Names and values are passed as ANSI bytes whatever the encoding of the file, and TIniFile
    // gives them back the same way.
    const QByteArray chinese = ToAnsi(QString::fromUtf8("编码"));
    // A plain list, one with a UTF-8 mark and one in UTF-16 with the low byte first. The last
    // needs its length, 2 + 5 * 2 = 12, because its zero bytes would otherwise end the string.
    const QByteArray starts[] = {"[A]\nabbr=x\n", "\xEF\xBB\xBF[A]\r\n", QByteArray("\xFF\xFE[\0A\0]\0\r\0\n\0", 12)};
    for (const QByteArray &start : starts) {
        TCodeListFile f = TCodeListFile::FromBytes(start);
        f.AddSection(chinese);
        int n = 0;
        for (const QByteArray &v : values)
            f.SetValue(chinese, QByteArray("k" + QByteArray::number(n++)).constData(), v);
        f.SetValue("A", "name", chinese);
        const QString path = dir.filePath("list.ini");
        f.Write(path);
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadSections(), (QList<QByteArray>{"A", chinese}));
        // Starts again at 0 so that k0 to k6 meet the values they were set to. The default "?" is
        // none of the values, so a key that was lost shows up.
        n = 0;
        for (const QByteArray &v : values)
            EXPECT_EQ(ini.ReadString(chinese, "k" + QByteArray::number(n++), "?"), v) << v.constData();
        EXPECT_EQ(ini.ReadString("A", "name", "?"), chinese);
        // Reading the written file gives the same bytes, so writing and parsing add nothing of
        // their own.
        EXPECT_EQ(TCodeListFile::Read(path).Bytes(), f.Bytes());
    }
    SetAnsiCodeSet(QByteArray());
}

} // namespace
