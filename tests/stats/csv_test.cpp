// The statistics table for spreadsheets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "stats/Csv.h"

namespace {

TStatInfo stat(const char *name, const char *tags, TEntryList entries)
{
    TStatInfo s;
    s.Name = name;
    s.TagText = tags;
    for (const TFreqEntry &e : entries)
        s.SegmentCount += e.Count;
    s.DistinctCount = int(entries.size());
    s.Entries = std::move(entries);
    return s;
}

// Segments that need every kind of quoting, and a code without segments.
TStatArray awkwardStats()
{
    return {stat("Praise", "<p>...</p>",
                 {{QString::fromUtf8("老师说, \"很好\""), 3}, {"line one\r\nline two", 2}, {QString::fromUtf8("学生"), 1}}),
            stat("Say \"hi\"", "[a,b]...[/a]", {}),
            stat("Blame", "<b>...</b>", {{"plain", 1}})};
}

// Cells of a CSV text, RFC 4180 style.
QList<QStringList> parseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                cell += c, ++i;
            else if (c == '"')
                quoted = false;
            else
                cell += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << cell;
            cell.clear();
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            rows << (row << cell);
            row.clear();
            cell.clear();
        } else {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

} // namespace

TEST(Csv, RowsPerDistinctSegmentWithRfc4180Quoting)
{
    const QByteArray expected = "\xEF\xBB\xBF"
                                "No.,Code,Tags,Segment,Count,Segments,Distinct\r\n"
                                "1,Praise,<p>...</p>,\"\xE8\x80\x81\xE5\xB8\x88\xE8\xAF\xB4, \"\"\xE5\xBE\x88\xE5\xA5\xBD\"\"\","
                                "3,6,3\r\n"
                                "1,Praise,<p>...</p>,\"line one\r\nline two\",2,6,3\r\n"
                                "1,Praise,<p>...</p>,\xE5\xAD\xA6\xE7\x94\x9F,1,6,3\r\n"
                                "2,\"Say \"\"hi\"\"\",\"[a,b]...[/a]\",,0,0,0\r\n"
                                "3,Blame,<b>...</b>,plain,1,1,1\r\n";
    EXPECT_EQ(FormatCsv(awkwardStats()), expected);

    ScratchDir dir;
    WriteCsv(awkwardStats(), dir.path("result.csv"));
    EXPECT_EQ(ReadBytes(dir.path("result.csv")), expected);
    // A folder in the way: the platform's file error, naming the path.
    QDir().mkpath(dir.path("blocked.csv"));
    try {
        WriteCsv(awkwardStats(), dir.path("blocked.csv"));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains("blocked.csv")) << e.message().toStdString();
    }
}

// Cells that a spreadsheet would take for a formula get a leading ' (then quoting
// as usual); every other cell stays byte for byte. The text stands for the code's
// name, its tags and its segment alike.
TEST(Csv, FormulaLikeCellsAreKeptAsText)
{
    struct Case {
        QString text;
        const char *cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=1+2", "'=1+2"},
        {"+49 30", "'+49 30"},
        {"-5", "'-5"},
        {"-", "'-"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tcmd", "'\tcmd"},
        {"\rcmd", "\"'\rcmd\""},
        {"a=b", "a=b"},
        {" =x", " =x"},
        {"'quoted", "'quoted"},
        {QString::fromUtf8("＝全角"), "\xEF\xBC\x9D\xE5\x85\xA8\xE8\xA7\x92"},
    };
    for (const Case &c : cases) {
        const QByteArray ansi = c.text.toUtf8();
        TStatArray stats = {stat(ansi.constData(), ansi.constData(), {{c.text, 1}})};
        const QByteArray cell = c.cell;
        EXPECT_EQ(FormatCsv(stats).split('\n').value(1), "1," + cell + ',' + cell + ',' + cell + ",1,1,1\r")
            << c.cell;
    }
}

// The same cells come back after a spreadsheet program has read the file and
// written it out again. Needs LibreOffice with its spreadsheet; skipped where it
// is not installed (a machine may have the word processor alone).
TEST(Csv, SpreadsheetReadsTheSameCells)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const QString program = QFileInfo(QFileInfo(soffice).canonicalFilePath()).absolutePath();
    if (!QFileInfo::exists(program + "/libsclo.so"))
        GTEST_SKIP() << "LibreOffice Calc is not installed";
    ScratchDir dir;
    const TStatArray stats = awkwardStats();
    WriteCsv(stats, dir.path("result.csv"));
    // The office program now and then says it could not load a file that is there
    // (a first start setting up its profile): a conversion is tried up to three times.
    const auto run = [&](const QStringList &args, const QString &made) {
        for (int attempt = 0; attempt < 3 && !QFileInfo::exists(made); ++attempt) {
            QProcess p;
            p.start(soffice, QStringList{"-env:UserInstallation=file://" + dir.path("profile"), "--headless"} + args);
            // Only a guard against a hanging office process, not a speed check.
            ASSERT_TRUE(p.waitForFinished(180000)) << p.errorString().toStdString();
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
    };
    // The headless import does not look at the mark, so the encoding is named.
    run({"--infilter=CSV:44,34,76,1", "--convert-to", "ods", "--outdir", dir.path("ods"), dir.path("result.csv")},
        dir.path("ods/result.ods"));
    run({"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1", "--outdir", dir.path("back"),
         dir.path("ods/result.ods")},
        dir.path("back/result.csv"));
    const QByteArray back = ReadBytes(dir.path("back/result.csv"));
    ASSERT_FALSE(back.isEmpty());

    QByteArray ours = FormatCsv(stats);
    ASSERT_TRUE(ours.startsWith("\xEF\xBB\xBF"));
    // A cell holds its line break as one break, which comes back as LF.
    QList<QStringList> expected = parseCsv(QString::fromUtf8(ours.mid(3)));
    for (QStringList &row : expected)
        for (QString &cell : row)
            cell.replace("\r\n", "\n");
    EXPECT_EQ(parseCsv(QString::fromUtf8(back)), expected);
    EXPECT_EQ(expected.size(), 6);
    EXPECT_EQ(expected[1][3], QString::fromUtf8("老师说, \"很好\""));
}
