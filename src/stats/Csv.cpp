#include "stats/Csv.h"

#include <QStringList>

#include <algorithm>

#include "platform/CodePage.h"
#include "formats/TextFile.h"

namespace {

QString field(const QString &cell, bool number = false)
{
    // A spreadsheet takes a cell that starts like this for a formula (a code name or
    // segment "=HYPERLINK(...)" would run): a leading ' keeps it text.
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    // The guard comes before the quoting, so the ' ends up inside the quotes: =A1,"x" becomes
    // "'=A1,""x""". A computed -0.25 passed as a number stays as it is; as text it would become
    // '-0.25.
    const QString text = !number && !cell.isEmpty() && formulaStart.contains(cell[0]) ? '\'' + cell : cell;
    static const QString special = QStringLiteral(",\"\r\n");
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return special.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace('"', QLatin1String("\"\""));
    return '"' + quoted + '"';
}

void appendRow(QString &out, const QStringList &fields, const QList<int> &numbers = {})
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        // Columns in numbers count from 0.
        out += field(fields[i], numbers.contains(int(i)));
    }
    out += QLatin1String("\r\n");
}

} // namespace

QByteArray FormatCsv(const TStatArray &stats, bool documentMemos)
{
    QString out;
    // A document with memos gets a last column for them; without, the table is as ever.
    const bool memos = documentMemos || std::any_of(stats.cbegin(), stats.cend(), [](const TStatInfo &s) {
        return std::any_of(s.Entries.cbegin(), s.Entries.cend(), [](const TFreqEntry &e) { return !e.Memos.isEmpty(); });
    });
    QStringList header = {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Tags"), QStringLiteral("Segment"),
                          QStringLiteral("Count"), QStringLiteral("Segments"), QStringLiteral("Distinct")};
    if (memos)
        header << QStringLiteral("Memos");
    // A code list with a tree gets, last, each code's level and its total with the
    // codes below it; without, the table is as ever.
    const bool tree = std::any_of(stats.cbegin(), stats.cend(), [](const TStatInfo &s) { return s.Depth > 0; });
    if (tree)
        header << QStringLiteral("Level") << QStringLiteral("With subcodes");
    appendRow(out, header);
    for (qsizetype n = 0; n < stats.size(); ++n) {
        const TStatInfo &s = stats[n];
        const QStringList code = {QString::number(n + 1), FromAnsi(s.Name), FromAnsi(s.TagText)};
        const QStringList totals = {QString::number(s.SegmentCount), QString::number(s.DistinctCount)};
        const QStringList treeCells =
            tree ? QStringList{QString::number(s.Depth), QString::number(s.TotalCount)} : QStringList();
        if (s.Entries.isEmpty())
            appendRow(out, code + QStringList{QString(), QStringLiteral("0")} + totals +
                               (memos ? QStringList{QString()} : QStringList()) + treeCells);
        for (const TFreqEntry &e : s.Entries)
            appendRow(out, code + QStringList{e.Text, QString::number(e.Count)} + totals
                               + (memos ? QStringList{e.Memos.join(QStringLiteral("; "))} : QStringList()) + treeCells);
    }
    return CsvBytes(out);
}

void WriteCsv(const TStatArray &stats, const QString &path, bool documentMemos)
{
    WriteWholeFile(path, FormatCsv(stats, documentMemos));
}

void AppendCsvRow(QString &out, const QStringList &fields, const QList<int> &numbers)
{
    appendRow(out, fields, numbers);
}

// The mark lets spreadsheets recognise UTF-8. It belongs at the very start, so call this once, on
// the complete table.
QByteArray CsvBytes(const QString &table) { return QByteArray("\xEF\xBB\xBF") + table.toUtf8(); }
