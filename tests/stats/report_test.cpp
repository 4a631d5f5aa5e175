/*
 * Fills small templates with WriteReport and compares the written report with the expected text.
 * The fill helper carries most tests: it writes the template into a scratch folder, runs
 * WriteReport on records made by stat and hands the file to reportText, which checks the byte
 * order mark and decodes the rest. Both helpers return a message in place of the text when
 * something is wrong, so the comparison in the test prints the cause.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "stats/Report.h"

namespace {

// Needs a named variable: a nameless temporary would run the destructor at once, before the test's
// work.
struct CodeSetScope {
    explicit CodeSetScope(const char *cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};

TStatInfo stat(const char *name, int segments, const QString &freqList = QString())
{
    TStatInfo s;
    s.Name = name;
    s.TagText = "[...]";
    s.ColorHex = "00FF00";
    s.SegmentCount = segments;
    s.DistinctCount = segments ? 1 : 0;
    s.FreqList = freqList;
    return s;
}

QByteArray utf16le(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// The report's text, or a note that its mark is missing.
QString reportText(const QString &path)
{
    const QByteArray bytes = ReadBytes(path);
    if (!bytes.startsWith("\xFF\xFE"))
        return "no FF FE mark: " + QString::fromLatin1(bytes.toHex());
    // Skips the two mark bytes; 10 bytes give 4 units. An odd byte at the end would be lost in the
    // division, which is why the encoding test also checks the file's size.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// Writes the template, fills it from stats and returns the report's text.
QString fill(const ScratchDir &dir, const QByteArray &templ, const TStatArray &stats)
{
    WriteBytes(dir.path("result.tpl"), templ);
    if (!WriteReport(stats, dir.path("result.tpl"), dir.path("result.htm")))
        return "WriteReport returned false";
    return reportText(dir.path("result.htm"));
}

} // namespace

TEST(WriteReport, RowsWithABlankLineBeforeEveryEvenRow)
{
    ScratchDir dir;
    const auto row = [](const char *start, const char *n, const char *name, const char *rest) {
        return QString(start) + R"(<td class="no">)" + n + R"(</td><td class="n">)" + name
               + R"(</td><td class="t"><font color="#00FF00">[...]</font></td>)" + rest + "</tr>";
    };
    const char *hit = R"(<td class="co">1</td><td class="f">2</td><td class="c">x (2) <br></td>)";
    const char *none = R"(<td class="co">0</td><td class="f">0</td><td class="c"></td>)";
    const char *even = "\r\n\r\n<tr class=\"o\">";
    // The closing break is not in the template: the report ends its last line itself.
    const QString expected = "<table>" + row("<tr>", "1", "A", hit) + row(even, "2", "B", none)
                             + row("<tr>", "3", "C", hit) + row(even, "4", "D", none) + "</table>\r\n";
    EXPECT_EQ(fill(dir, "<table>{@table}</table>",
                   {stat("A", 2, "x (2) <br>"), stat("B", 0), stat("C", 2, "x (2) <br>"), stat("D", 0)}),
              expected);
}

TEST(WriteReport, EachPlaceholderOnceAndOnlyInTheTemplate)
{
    ScratchDir dir;
    const QString text = fill(dir, "{@item} {@item} {@Item} {@hit}\r\n{@copy}\n{@author} {@table} {@copy}",
                              {stat("{@author}", 1, "{@copy} (1) <br>"), stat("-", 0)});
    const QStringList lines = text.split("\r\n");
    // Two breaks from the template, two before the even row and one at the end of the report make
    // five, so there are six pieces; pieces 3 and 5 are empty.
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    // {@item} is the number of records, 2, and {@hit} the number with segments, 1. The second
    // {@item} stays as text, and so does {@Item}, since case counts.
    EXPECT_EQ(lines[0], "2 {@item} {@Item} 1");
    EXPECT_EQ(lines[1], QString::fromUtf8("\xC2\xA9 2011 Velmora 1.1"));
    EXPECT_TRUE(lines[2].startsWith("the Velmora developers <tr>")) << lines[2].toStdString();
    // Placeholders inside names and frequency lists must survive: values put in are not searched
    // again.
    EXPECT_TRUE(lines[2].contains(R"(<td class="n">{@author}</td>)"));
    EXPECT_TRUE(lines[2].contains(R"(<td class="c">{@copy} (1) <br></td>)"));
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines[4].endsWith("</tr> {@copy}")) << lines[4].toStdString();
    EXPECT_EQ(lines[5], "");
}

TEST(WriteReport, EncodingsAndLineBreaks)
{
    const QString zh = QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87"); // two Chinese characters
    struct Case {
        const char *what;
        // The big-endian text needs its length, since its zero bytes would end a C string: 2 for
        // the mark, 2 for the character and 7 times 2 for the placeholder make 18. Its literal is
        // split before the letter e, which would otherwise be read as another hex digit.
        QByteArray templ;
        // A line feed followed by a carriage return is two breaks, so an empty line stands between
        // d and e. An empty template gets no closing break.
        QString report;
    } cases[] = {
        {"empty template", "", ""},
        {"no placeholders, mixed breaks", "a\rb\nc\r\nd\n\re", "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n"},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + zh.toUtf8() + "{@item}\r\n", zh + "1\r\n"},
        {"UTF-16LE with mark", "\xFF\xFE" + utf16le(zh + "{@item}"), zh + "1\r\n"},
        {"UTF-16BE with mark", QByteArray("\xFE\xFF\x4E\x2D\x00{\x00@\x00i\x00t\x00""e\x00m\x00}", 18),
         zh.left(1) + "1\r\n"},
    };
    ScratchDir dir;
    for (const Case &c : cases)
        EXPECT_EQ(fill(dir, c.templ, {stat("A", 0)}), c.report) << c.what;
    // Looks at the report of the last case, whose text is 4 units: the character, the digit and
    // the break. A case added after it changes this number.
    EXPECT_EQ(ReadBytes(dir.path("result.htm")).size(), 2 + 4 * 2) << "no byte beyond FF FE and the text";
}

TEST(WriteReport, NothingTurnsIntoQuestionMarks)
{
    // A code page that holds no Chinese: the texts still reach the report whole.
    CodeSetScope cs("ISO-8859-1");
    ScratchDir dir;
    const QString zh = QString::fromUtf8("\xE4\xB8\xAD\xE6\x96\x87");
    // The template is UTF-8 by its mark, the name is a byte string in which E9 is é under
    // ISO-8859-1, and the frequency list is already a QString.
    const QString text = fill(dir, "\xEF\xBB\xBF" + zh.toUtf8() + "{@table}", {stat("Caf\xE9", 1, zh + " (1) <br>")});
    EXPECT_TRUE(text.startsWith(zh + "<tr>")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(R"(<td class="n">Café</td>)")));
    EXPECT_TRUE(text.contains(">" + zh + " (1) <br></td>"));
    EXPECT_FALSE(text.contains('?'));
}

TEST(WriteReport, DocumentAndCodeListTextIsEscaped)
{
    ScratchDir dir;
    TStatInfo s = stat("a<b>&c", 1, "x (1) <br>");
    s.TagText = "<c a=\"1\">...</c>";
    s.ColorHex = "0\"><script>";
    TStatInfo noAngle = stat("d", 0);
    noAngle.TagText = "[>...>]";
    const QString text = fill(dir, "{@table}", {s, noAngle});
    EXPECT_TRUE(text.contains(R"(<td class="n">a&lt;b&gt;&amp;c</td>)")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"(<font color="#0&quot;&gt;&lt;script&gt;">&lt;c a=&quot;1&quot;&gt;...&lt;/c&gt;</font>)"));
    EXPECT_TRUE(text.contains(R"(<font color="#00FF00">[&gt;...&gt;]</font>)"));
}

TEST(WriteReport, FalseWithoutStatisticsOrTemplate)
{
    ScratchDir dir;
    WriteBytes(dir.path("result.htm"), "earlier report");
    WriteBytes(dir.path("result.tpl"), "{@table}");
    // Each call lacks one thing and has the other, so each condition is tested alone. The old
    // report must keep its bytes, so neither failure may empty it first.
    EXPECT_FALSE(WriteReport({}, dir.path("result.tpl"), dir.path("result.htm")));
    EXPECT_FALSE(WriteReport({stat("A", 1)}, dir.path("missing.tpl"), dir.path("result.htm")));
    EXPECT_EQ(ReadBytes(dir.path("result.htm")), "earlier report");
}

TEST(WriteReport, FileErrorsNameThePath)
{
    ScratchDir dir;
    WriteBytes(dir.path("result.tpl"), "{@table}");
    const QString badReport = dir.path("no such folder/result.htm");
    // A folder with the template's name exists but cannot be read as a file, so it raises an error
    // where a missing template gives false.
    QDir().mkpath(dir.path("folder.tpl"));
    const std::pair<QString, QString> cases[] = {{dir.path("result.tpl"), badReport},
                                                  {dir.path("folder.tpl"), dir.path("result.htm")}};
    for (const auto &[templ, report] : cases) {
        try {
            WriteReport({stat("A", 1)}, templ, report);
            ADD_FAILURE() << "no error for " << templ.toStdString();
        } catch (const EFileError &e) {
            EXPECT_TRUE(e.message().contains(templ == cases[0].first ? badReport : templ)) << e.what();
        }
    }
    EXPECT_FALSE(QFile::exists(dir.path("result.htm")));
}

TEST(WriteReport, ShippedTemplateIsFilledCompletely)
{
    ScratchDir dir;
    const QByteArray templ = ReadBytes(QDir::cleanPath(DataPath("../../res/result.tpl")));
    ASSERT_TRUE(templ.startsWith("\xEF\xBB\xBF") || templ.startsWith("\xFF\xFE"));
    const QString text = fill(dir, templ, {stat("Theme", 3, "x (3) <br>"), stat("Other", 0)});
    // A placeholder is filled once, so one that the shipped template used twice would be left over
    // and found here.
    EXPECT_FALSE(text.contains("{@")) << "a placeholder left over";
    EXPECT_TRUE(text.contains(R"(<tr><td class="no">1</td><td class="n">Theme</td>)"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("\xC2\xA9 2011 Velmora 1.1")));
    const qsizetype table = text.indexOf("<table");
    EXPECT_TRUE(table >= 0 && table < text.indexOf("<tr><td") && text.indexOf("<tr><td") < text.indexOf("</table>"));
}

TEST(FormatSeconds, GeneralNumberFormat)
{
    // The tests run in the C locale, whose decimal separator is the point.
    const std::pair<double, const char *> cases[] = {
        {1.25, "1.25"}, {2, "2"}, {0, "0"}, {0.001, "0.001"}, {61.5, "61.5"}, {1234567.891, "1234567.891"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(FormatSeconds(seconds), text) << seconds;
}

// The charts go where the template has {@charts}; a template without it gives the
// report it gave before.
TEST(Report, ChartsWhereTheTemplateAsks)
{
    ScratchDir dir;
    const TStatArray stats = {stat("A", 3), stat("B", 0)};
    WriteBytes(dir.path("t.tpl"), "{@table}\n{@charts}");
    ASSERT_TRUE(WriteReport(stats, dir.path("t.tpl"), dir.path("r.htm")));
    // The first number of a key follows the record, so B is 1,0; a code without segments still has
    // its value, 0.
    EXPECT_EQ(ChartValues(reportText(dir.path("r.htm")), QStringLiteral("segments")),
              (std::map<QString, QString>{{"0,0", "3"}, {"1,0", "0"}}));
    WriteBytes(dir.path("old.tpl"), "<p>{@item}</p>");
    ASSERT_TRUE(WriteReport(stats, dir.path("old.tpl"), dir.path("old.htm")));
    EXPECT_EQ(reportText(dir.path("old.htm")), "<p>2</p>\r\n");
    // Searches raw bytes, so it would not find the placeholder if the shipped template were saved
    // as UTF-16.
    EXPECT_TRUE(ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl")).contains("{@charts}"));
}
