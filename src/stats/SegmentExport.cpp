/*
 * Formats quotes in two ways: as an HTML page grouped by code, and as a CSV table with one row per
 * quote in the order given. MakeQuote turns a found segment into a quote that holds its own
 * strings; the Format functions build the bytes in memory, and the Write functions pass them on to
 * a file. A quote refers to its code by index, so the tags given must be the list the segments
 * were found with.
 */
#include "stats/SegmentExport.h"

#include <QStringView>

#include <algorithm>

#include "platform/CodePage.h"
#include "formats/TextFile.h"
#include "stats/Csv.h"
#include "stats/Statistics.h"

namespace {

// A code outside the list gives an empty name: such a quote keeps its row in the table, while the
// page leaves it out.
QString codeName(const TTagArray &tags, int code)
{
    return code >= 0 && code < tags.size() ? FromAnsi(tags[code].Name) : QString();
}

// Mark and MarkLength count in the unescaped text, so it is cut into three first and each piece
// escaped by itself. Escaping the whole would lengthen it and shift the bold part.
QString contextHtml(const TSegmentContext &c)
{
    const QStringView text(c.Text);
    return EscapeHtml(text.left(c.Mark).toString()) + QLatin1String("<b>")
           + EscapeHtml(text.mid(c.Mark, c.MarkLength).toString()) + QLatin1String("</b>")
           + EscapeHtml(text.mid(c.Mark + c.MarkLength).toString());
}

} // namespace

TQuote MakeQuote(const QString &text, const TSegment &segment, const QString &document)
{
    // The segment's Text is only a view into the document, hence the copy. The context marks at
    // most about 200 characters of a long segment, while Text keeps it whole. The memo stays empty
    // for the caller to fill in.
    return {segment.Code, document, segment.Line, segment.Column, segment.Text.toString(),
            SegmentContext(text, segment.TextStart, segment.TextLength), QString()};
}

QByteArray FormatSegmentsHtml(const TQuoteList &quotes, const TTagArray &tags, const QString &document)
{
    const QString title = document.isEmpty() ? QStringLiteral("Coded segments")
                                             : QStringLiteral("Coded segments of ") + EscapeHtml(document);
    QString html = QStringLiteral("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>") + title
                   + QStringLiteral("</title>\r\n"
                                    "<style>body{font-family:sans-serif} .w{color:#666;font-size:smaller} "
                                    "p{margin:0.3em 0 0.6em 1em}</style>\r\n"
                                    "</head>\r\n<body>\r\n<h1>")
                   + title + QStringLiteral("</h1>\r\n");
    // One pass sorts pointers into a list per code, which keeps the given order within each. They
    // point into quotes, which must not change meanwhile.
    QList<QList<const TQuote *>> byCode(tags.size());
    for (const TQuote &q : quotes)
        if (q.Code >= 0 && q.Code < tags.size())
            byCode[q.Code].append(&q);
    for (int code = 0; code < tags.size(); ++code) {
        if (byCode[code].isEmpty())
            continue;
        // The anchor is the code's place in the list, not the heading's on the page: if only the
        // first and third codes have quotes, the anchors are c1 and c3.
        html += QLatin1String("<h2 id=\"c") + QString::number(code + 1) + QLatin1String("\"><font color=\"#") + EscapeHtml(FromAnsi(tags[code].ColorHex))
                + QLatin1String("\">") + EscapeHtml(codeName(tags, code)) + QLatin1String("</font> (")
                + QString::number(byCode[code].size()) + QLatin1String(")</h2>\r\n");
        for (const TQuote *q : byCode[code]) {
            html += QLatin1String("<p><span class=\"w\">");
            if (!q->Document.isEmpty())
                html += EscapeHtml(q->Document) + QLatin1String(", ");
            html += QStringLiteral("line %1, column %2").arg(q->Line).arg(q->Column);
            html += QLatin1String("</span><br>") + contextHtml(q->Context);
            if (!q->Memo.isEmpty())
                html += QLatin1String("<br><span class=\"w\">Memo: ") + EscapeHtml(q->Memo) + QLatin1String("</span>");
            html += QLatin1String("</p>\r\n");
        }
    }
    html += QLatin1String("</body>\r\n</html>\r\n");
    return html.toUtf8();
}

QByteArray FormatSegmentsCsv(const TQuoteList &quotes, const TTagArray &tags)
{
    // Decided over all quotes before the header is written: one quote with a document gives every
    // row the cell, empty where there is none, so the columns stay aligned.
    const bool documents = std::any_of(quotes.cbegin(), quotes.cend(), [](const TQuote &q) {
        return !q.Document.isEmpty();
    });
    QStringList header = {QStringLiteral("No."), QStringLiteral("Code")};
    if (documents)
        header << QStringLiteral("Document");
    header << QStringLiteral("Line") << QStringLiteral("Column") << QStringLiteral("Segment")
           << QStringLiteral("Context");
    const bool memos = std::any_of(quotes.cbegin(), quotes.cend(), [](const TQuote &q) { return !q.Memo.isEmpty(); });
    if (memos)
        header << QStringLiteral("Memo");
    QString out;
    AppendCsvRow(out, header);
    // Index from 0 of the Line cell, behind No., Code and perhaps Document. A new column before
    // Line must be counted here; Memo stands last and moves nothing.
    const int lineColumn = documents ? 3 : 2;
    for (qsizetype n = 0; n < quotes.size(); ++n) {
        const TQuote &q = quotes[n];
        QStringList row = {QString::number(n + 1), codeName(tags, q.Code)};
        if (documents)
            row << q.Document;
        row << QString::number(q.Line) << QString::number(q.Column) << q.Text << q.Context.Text;
        if (memos)
            row << q.Memo;
        // The indexes name the cells made from numbers, No., Line and Column: 0, 3, 4 with
        // documents and 0, 2, 3 without.
        AppendCsvRow(out, row, {0, lineColumn, lineColumn + 1});
    }
    return CsvBytes(out);
}

void WriteSegmentsHtml(const TQuoteList &quotes, const TTagArray &tags, const QString &path, const QString &document)
{
    // The page is complete before the file is touched, so running out of memory while formatting
    // leaves an existing file as it was.
    WriteWholeFile(path, FormatSegmentsHtml(quotes, tags, document));
}

void WriteSegmentsCsv(const TQuoteList &quotes, const TTagArray &tags, const QString &path)
{
    WriteWholeFile(path, FormatSegmentsCsv(quotes, tags));
}
