#include "stats/MemoReport.h"

#include <algorithm>

#include "formats/TextFile.h"
#include "stats/Csv.h"
#include "stats/Statistics.h"

namespace {

// Every line break as CR LF, as the cells of result.csv have them.
QString crLf(const QString &text)
{
    // Folding to LF first keeps an existing CR LF from growing a second CR: "a\r\nb\rc" becomes
    // "a\nb\nc", then "a\r\nb\r\nc".
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    return out.replace(u'\n', QLatin1String("\r\n"));
}

// Escaped, and each line break (CR LF, CR or LF) a <br>.
QString html(const QString &text) { return EscapeHtml(crLf(text)).replace(QLatin1String("\r\n"), QLatin1String("<br>")); }

// Content goes in as markup, so text from outside must pass through html() first.
QString cell(const char *cls, const QString &content)
{
    return QLatin1String("<td class=\"") + QLatin1String(cls) + QLatin1String("\">") + content
           + QLatin1String("</td>");
}

} // namespace

QList<TMemoRow> MemoRows(const QString &text, const QList<TMemoPlace> &memos, const QString &documentMemo)
{
    QList<TMemoRow> rows;
    if (!documentMemo.isEmpty())
        rows.append({0, 0, QString(), documentMemo, QString()});
    // The scan below only moves forward, so places must ascend; the stable sort keeps memos at the
    // same index in their given order.
    QList<TMemoPlace> sorted = memos;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const TMemoPlace &a, const TMemoPlace &b) { return a.Index < b.Index; });
    // One pass over the text for all the places.
    int line = 1;
    qsizetype lineStart = 0, scanned = 0;
    for (const TMemoPlace &p : sorted) {
        // An index below 0 or past the end is pulled to the nearest end, so its memo still gets a
        // row.
        const qsizetype at = std::clamp<qsizetype>(p.Index, 0, text.size());
        // A break at the place itself is not yet counted. In "ab\ncd", index 4 passes the LF at 2,
        // so line is 2, lineStart 3 and the column 4 - 3 + 1 = 2.
        for (; scanned < at; ++scanned)
            if (text[scanned] == u'\n') {
                ++line;
                lineStart = scanned + 1;
            }
        // mid() takes a length of -1 as the whole rest of the text; the max makes it an empty
        // anchor.
        rows.append({line, int(at - lineStart) + 1, text.mid(at, std::max(p.Length, 0)), p.Memo.Text,
                     p.Memo.Author});
    }
    return rows;
}

QString FormatMemoReport(const QList<TMemoRow> &rows, const QString &documentName)
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Memos</title>\n<style>\n"
        "body { font-family: sans-serif; margin: 2em; }\n"
        "table { border-collapse: collapse; }\n"
        "th, td { border: 1px solid #ccc; padding: 4px 8px; text-align: left; vertical-align: top; }\n"
        "tr.o { background: #f4f4f4; }\n"
        "td.no, td.p { white-space: nowrap; }\n"
        "</style>\n</head>\n<body>\n<h1>Memos</h1>\n");
    if (!documentName.isEmpty())
        page += QLatin1String("<p class=\"d\">") + html(documentName) + QLatin1String("</p>\n");
    page += QLatin1String("<p class=\"count\">") + QString::number(rows.size())
            + QLatin1String(rows.size() == 1 ? " memo" : " memos") + QLatin1String("</p>\n");
    page += QStringLiteral("<table>\n<tr><th>No.</th><th>Place</th><th>Text</th><th>Memo</th><th>Author</th></tr>\n");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TMemoRow &r = rows[i];
        page += i % 2 ? QStringLiteral("<tr class=\"o\">") : QStringLiteral("<tr>");
        page += cell("no", QString::number(i + 1));
        page += cell("p", r.Line == 0 ? QStringLiteral("Document")
                                      : QStringLiteral("line %1, column %2").arg(r.Line).arg(r.Column));
        page += cell("t", html(r.Anchor));
        page += cell("m", html(r.Text));
        page += cell("a", html(r.Author));
        page += QLatin1String("</tr>\n");
    }
    page += QLatin1String("</table>\n</body>\n</html>\n");
    return page;
}

QByteArray FormatMemoCsv(const QList<TMemoRow> &rows)
{
    QString out;
    AppendCsvRow(out, {QStringLiteral("No."), QStringLiteral("Line"), QStringLiteral("Column"), QStringLiteral("Text"),
                       QStringLiteral("Memo"), QStringLiteral("Author")});
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TMemoRow &r = rows[i];
        const bool document = r.Line == 0;
        // The first three columns skip the formula guard; a memo "=A1" still comes out as "'=A1".
        AppendCsvRow(out,
                     {QString::number(i + 1), document ? QString() : QString::number(r.Line),
                      document ? QString() : QString::number(r.Column), crLf(r.Anchor), crLf(r.Text), r.Author},
                     {0, 1, 2});
    }
    return CsvBytes(out);
}

// html() has turned breaks within cells into <br>, so the page holds bare LFs only and the
// replacement cannot double a CR.
void WriteMemoReport(const QList<TMemoRow> &rows, const QString &documentName, const QString &path)
{
    // UTF-8, as its charset says: a browser that guesses can read it, as it reads
    // the segments export.
    WriteWholeFile(path, FormatMemoReport(rows, documentName).replace(u'\n', QLatin1String("\r\n")).toUtf8());
}

void WriteMemoCsv(const QList<TMemoRow> &rows, const QString &path) { WriteWholeFile(path, FormatMemoCsv(rows)); }
