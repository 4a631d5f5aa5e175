/*
 * Builds the figures of the study and agreement reports and writes the HTML pages of segments that
 * the document heat map links to. Counts already taken are copied into bar chart and heat map
 * records, each with a text description, and these are drawn into charts. The links in the heat
 * map and the names of the written pages follow one scheme: a folder derived from the report's
 * path, then documents and codes numbered from 1. A change to that scheme has to be made in the
 * links and in the page writer together, and both need the same report path and code order.
 */
#include "study/StudyCharts.h"

#include <QDir>
#include <QFileInfo>

#include "formats/DocumentText.h"
#include "formats/TextFile.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "stats/SegmentExport.h"
#include "stats/Segments.h"
#include "study/Attributes.h"
#include "study/StudyReport.h"

namespace {

// Needs a row of values for each label, as rows are looked up by the label's position. A missing
// number is written "undefined", not 0: labels A and B with 3 and no value, at 0 decimals, give
// "A: 3; B: undefined."
QString listed(const QStringList &labels, const QList<QList<std::optional<double>>> &values, int decimals)
{
    QStringList parts;
    for (int i = 0; i < labels.size(); ++i) {
        QStringList v;
        for (const std::optional<double> &x : values[i])
            v.append(x ? QString::number(*x, 'f', decimals) : QStringLiteral("undefined"));
        parts.append(labels[i] + QLatin1String(": ") + v.join(QLatin1String(", ")));
    }
    return parts.join(QLatin1String("; ")) + u'.';
}

QStringList codeNames(const QList<QByteArray> &names)
{
    QStringList out;
    for (const QByteArray &n : names)
        out.append(FromAnsi(n));
    return out;
}

} // namespace

// completeBaseName drops just the last extension: "out/study.v2.htm" gives
// "out/study.v2-segments".
QString SegmentPagesFolder(const QString &reportPath)
{
    const QFileInfo report(reportPath);
    return report.dir().filePath(report.completeBaseName() + QLatin1String("-segments"));
}

// Takes indexes from 0 and writes them from 1: document 2 and code 0 of "study.htm" give
// "study-segments/3.htm#c1". The folder goes in by name alone, which keeps the link relative to
// the report.
QString SegmentPageLink(const QString &reportPath, int document, int code)
{
    return QFileInfo(SegmentPagesFolder(reportPath)).fileName() + QStringLiteral("/%1.htm#c%2").arg(document + 1).arg(code + 1);
}

QList<TChart> StudyCharts(const TStudy &s, const QString &reportPath)
{
    QList<QByteArray> rawNames;
    for (const TStudyCode &c : s.Codes)
        rawNames.append(c.Name);
    const QStringList names = codeNames(rawNames);
    QStringList documents;
    for (const QString &d : s.Documents)
        documents.append(QFileInfo(d).fileName());

    TBarChart totals{QStringLiteral("codes"), QStringLiteral("Segments per code over all documents"), QString(),
                     QStringLiteral("Segments"), names, {}, {}, {}, 0};
    // Colours and values are added in the order of names, so entry i of all three belongs to code
    // i.
    for (const TStudyCode &c : s.Codes) {
        totals.Colors.append(u'#' + FromAnsi(c.ColorHex));
        totals.Values.append(QList<std::optional<double>>{double(c.SegmentCount)});
    }
    totals.Description = QStringLiteral("Horizontal bars, one per code in the code list's order, each in its code's "
                                        "colour, its length the code's segments over all documents. ")
                         + listed(names, totals.Values, 0);

    THeatMap bydoc{QStringLiteral("documents"), QStringLiteral("Segments by document and code"), QString(),
                   QStringLiteral("Document"), QStringLiteral("Code"), QStringLiteral("Segments"), documents, names,
                   {}, false, {}};
    // value(d) yields 0 where a code's PerDocument is shorter than the document list, so each row
    // has one number per code.
    for (int d = 0; d < s.Documents.size(); ++d) {
        QList<int> row;
        row.reserve(s.Codes.size());
        for (const TStudyCode &c : s.Codes)
            row.append(c.PerDocument.value(d));
        bydoc.Values.append(row);
    }
    bydoc.Description = QStringLiteral("A heat map of %1 documents (rows, in the order of the documents table) by "
                                       "%2 codes (columns, in the code list's order); a cell's shade, from light to "
                                       "dark, is the number of the code's segments in the document, blank for none; "
                                       "each cell links to those segments. The numbers are those of the table "
                                       "Segments by document.")
                            .arg(documents.size())
                            .arg(names.size());
    // The folder's name once: a link per cell, and a study has many.
    const QString pages = QFileInfo(SegmentPagesFolder(reportPath)).fileName() + u'/';
    // Holds a reference to the local pages, so bydoc has to be drawn before this function returns.
    // The text must match SegmentPageLink: row 2, column 0 lead to "3.htm#c1" in the folder.
    bydoc.Link = [&pages](int row, int column) {
        return pages + QString::number(row + 1) + QLatin1String(".htm#c") + QString::number(column + 1);
    };

    THeatMap cooc{QStringLiteral("cooccurrence"), QStringLiteral("Co-occurrence of codes"), QString(),
                  QStringLiteral("Code"), QStringLiteral("Other code"), QStringLiteral("Segments"), names, names,
                  s.CoOccurrence, true, {}};
    cooc.Description = QStringLiteral("A heat map of %1 codes by the same codes; a cell's shade, from light to dark, "
                                      "is how many segments of the row's code overlap, contain or lie inside a "
                                      "segment of the column's code, blank for none; a code against itself is grey. "
                                      "The numbers are those of the table Co-occurrence.")
                           .arg(names.size());

    QList<TChart> charts = {DrawBarChart(totals), DrawHeatMap(bydoc), DrawHeatMap(cooc)};
    // Per attribute, each value's segments per code.
    const QList<TAttributeCount> counts = CountByAttribute(s);
    for (int a = 0; a < s.AttributeNames.size(); ++a) {
        TBarChart byValue{QStringLiteral("attribute-%1").arg(a + 1),
                          QStringLiteral("Segments per code by %1").arg(s.AttributeNames[a]), QString(),
                          QStringLiteral("Segments"), names, {}, {}, {}, 0};
        // Series and values grow together, so number k in a code's row belongs to series k; the
        // size is read before the append, which numbers the first series 0. The pointers stay
        // valid because counts is const and outlives them. A code with 4 segments under the first
        // value and 1 under the second gets the row {4, 1}.
        QList<const TAttributeCount *> values;
        for (const TAttributeCount &c : counts)
            if (c.Attribute == s.AttributeNames[a]) {
                byValue.Series.append(ChartSeries(c.Value.isEmpty() ? QStringLiteral("(no value)") : c.Value,
                                                  int(values.size())));
                values.append(&c);
            }
        for (int c = 0; c < names.size(); ++c) {
            QList<std::optional<double>> row;
            for (const TAttributeCount *v : values)
                row.append(double(v->Segments.value(c)));
            byValue.Values.append(row);
        }
        byValue.Description = QStringLiteral("Horizontal bars, per code one bar for each value of %1, its length "
                                             "the code's segments in the documents with that value. ")
                                  .arg(s.AttributeNames[a])
                              + listed(names, byValue.Values, 0);
        charts.append(DrawBarChart(byValue));
    }
    return charts;
}

QList<TChart> AgreementCharts(const TAgreement &a)
{
    QList<QByteArray> rawNames;
    for (const TAgreementCode &c : a.Codes)
        rawNames.append(c.Name);
    const QStringList names = codeNames(rawNames);
    TBarChart alpha{QStringLiteral("alpha"), QStringLiteral("Krippendorff's alpha per code"), QString(),
                    QStringLiteral("Alpha"), names, {},
                    {ChartSeries(QStringLiteral("Alpha"), 0), ChartSeries(QStringLiteral("Alpha, coded text"), 1)},
                    {}, 3};
    TBarChart matched{QStringLiteral("matched"), QStringLiteral("Segments matched per code"), QString(),
                      QStringLiteral("Segments matched (%)"), names, {}, {}, {}, 2};
    // The two alphas must stand in the order of the two series above: all text first, then coded
    // text.
    for (const TAgreementCode &c : a.Codes) {
        alpha.Values.append({KrippendorffAlpha(c.Coders), KrippendorffAlpha(CodedOnly(c.Coders))});
        matched.Values.append(QList<std::optional<double>>{MatchedPercent(c.AllSegments())});
    }
    alpha.Description = QStringLiteral("Horizontal bars, per code in the code list's order Krippendorff's alpha over "
                                       "all versions: over all text, then over coded text only; undefined where no "
                                       "version codes with it or every unit is the same. ")
                        + listed(names, alpha.Values, 3);
    matched.Description = QStringLiteral("Horizontal bars, per code the percentage of its segments that another "
                                         "version matches. ")
                          + listed(names, matched.Values, 2);
    return {DrawBarChart(alpha), DrawBarChart(matched)};
}

void WriteSegmentPages(const TTagArray &tags, const TStudy &s, const QString &reportPath, int threads)
{
    // The anchors number the codes of this list, so tags has to be the list the study was counted
    // with; otherwise they no longer fit the heat map's columns.
    const TTagArray codes = CountedCodes(tags);
    const QString folder = SegmentPagesFolder(reportPath);
    // mkpath also succeeds when the folder is already there; nothing in it is removed first.
    if (!QDir().mkpath(folder))
        throw EFileError(QStringLiteral("The folder \"%1\" cannot be made").arg(QDir::toNativeSeparators(folder)));
    // Documents without a segment are not read again and get no page. The break adds a document
    // once, however many codes it has.
    QList<int> documents;
    for (int d = 0; d < s.Documents.size(); ++d)
        for (const TStudyCode &c : s.Codes)
            if (c.PerDocument.value(d) > 0) {
                documents.append(d);
                break;
            }
    // One slot per document, written by the one call that handles it, so no lock is needed.
    // Catching inside the work lets the other pages still be written when one fails; the error
    // thrown at the end is that of the earliest document in the list.
    std::vector<std::exception_ptr> errors(documents.size());
    OnThreads(int(documents.size()), threads, [&](int i) {
        try {
            // i runs over the documents with segments, d is the place in the study, and the page
            // is named after d: with segments in documents 0 and 2 alone, i = 1 gives d = 2 and
            // "3.htm", where the links point.
            const int d = documents[i];
            const QString text = ReadDocumentText(s.Documents[d]);
            const QString name = QFileInfo(s.Documents[d]).fileName();
            TQuoteList quotes;
            for (const TSegment &seg : ExtractAllSegments(text, codes))
                if (seg.TextLength > 0)
                    quotes.append(MakeQuote(text, seg, name));
            WriteSegmentsHtml(quotes, codes, QDir(folder).filePath(QStringLiteral("%1.htm").arg(d + 1)), name);
        } catch (...) {
            errors[size_t(i)] = std::current_exception();
        }
    });
    for (const std::exception_ptr &e : errors)
        if (e)
            std::rethrow_exception(e);
}
