#include "study/StudyReport.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/CodePage.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Statistics.h"

QString FormatPercent(std::optional<double> value) { return value ? QString::number(*value, 'f', 2) : QString(); }

QString FormatKappa(std::optional<double> value)
{
    if (!value)
        return QString();
    // No "-0.000" for a kappa that rounds to nothing.
    const QString s = QString::number(*value, 'f', 3);
    return s == QLatin1String("-0.000") ? QStringLiteral("0.000") : s;
}

namespace {

QString num(qint64 n) { return QString::number(n); }

QString td(const char *cls, const QString &content)
{
    return QLatin1String("<td class=\"") + QLatin1String(cls) + QLatin1String("\">") + content
           + QLatin1String("</td>");
}

QString row(int n, const QString &cells)
{
    return (n % 2 ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"o\">")) + cells + QStringLiteral("</tr>\n");
}

QString html(const QByteArray &ansi) { return EscapeHtml(FromAnsi(ansi)); }

QString undefinedOr(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("<span class=\"u\" title=\"undefined\">\u2013</span>") : value;
}

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }
QString folderOf(const QString &path)
{
    const QString dir = QFileInfo(path).path();
    return dir == QLatin1String(".") ? QString() : dir;
}

QString csvSection(const QString &title, const QStringList &head, const QList<QStringList> &rows,
                   const QList<int> &numbers = {})
{
    QString out;
    AppendCsvRow(out, {title});
    AppendCsvRow(out, head);
    for (const QStringList &r : rows)
        AppendCsvRow(out, r, numbers);
    return out;
}

QString csvJoin(const QStringList &sections) { return sections.join(QLatin1String("\r\n")); }

int documentSegments(const TStudy &s, int doc)
{
    int n = 0;
    for (const TStudyCode &c : s.Codes)
        n += c.PerDocument[doc];
    return n;
}

} // namespace

bool WriteStudyReport(const TStudy &s, const QString &templatePath, const QString &reportPath)
{
    const int docs = int(s.Documents.size());
    int segments = 0;
    QString doclist, totals, dochead, bydoc, coochead, cooc, segrows;
    for (int d = 0; d < docs; ++d) {
        const QString &path = s.Documents[d];
        dochead += QStringLiteral("<th class=\"num\" title=\"%1\">%2</th>").arg(EscapeHtml(fileName(path))).arg(d + 1);
        doclist += row(d + 1, td("no", num(d + 1)) + td("d", EscapeHtml(fileName(path)))
                                  + td("p", EscapeHtml(folderOf(path))) + td("f", num(documentSegments(s, d))));
    }
    int segmentRow = 0;
    for (int c = 0; c < s.Codes.size(); ++c) {
        const TStudyCode &code = s.Codes[c];
        const QString no = td("no", num(c + 1)), name = td("n", html(code.Name));
        segments += code.SegmentCount;
        totals += row(c + 1, no + name + TagsCell(code.ColorHex, code.TagText) + td("f", num(code.SegmentCount))
                                 + td("f", num(code.DocumentCount)) + td("f", num(code.Segments.size())));
        QString cells;
        for (int count : code.PerDocument)
            cells += td(count ? "f" : "f z", num(count));
        bydoc += row(c + 1, no + name + cells + td("f s", num(code.SegmentCount)));
        coochead += QStringLiteral("<th class=\"num\" title=\"%1\">%2</th>").arg(html(code.Name)).arg(c + 1);
        cells.clear();
        for (int o = 0; o < s.Codes.size(); ++o)
            cells += o == c ? td("f self", QStringLiteral("\u2013"))
                            : td(s.CoOccurrence[c][o] ? "f" : "f z", num(s.CoOccurrence[c][o]));
        cooc += row(c + 1, no + name + cells);
        for (const TStudySegment &seg : code.Segments)
            segrows += row(++segmentRow, name + td("c", EscapeHtml(seg.Text)) + td("f", num(seg.Count))
                                             + td("f", num(seg.Documents)));
    }
    return FillTemplateFile(templatePath, reportPath,
                            {{QStringLiteral("{@documents}"), num(docs)},
                             {QStringLiteral("{@codes}"), num(s.Codes.size())},
                             {QStringLiteral("{@segments}"), num(segments)},
                             {QStringLiteral("{@doclist}"), doclist},
                             {QStringLiteral("{@totals}"), totals},
                             {QStringLiteral("{@dochead}"), dochead},
                             {QStringLiteral("{@bydoc}"), bydoc},
                             {QStringLiteral("{@coochead}"), coochead},
                             {QStringLiteral("{@cooc}"), cooc},
                             {QStringLiteral("{@segrows}"), segrows}});
}

QByteArray FormatStudyCsv(const TStudy &s)
{
    QList<QStringList> documents, codes, bydoc, cooc, segments;
    QStringList docHead = {QStringLiteral("No."), QStringLiteral("Code")};
    QStringList coHead = docHead;
    for (int d = 0; d < s.Documents.size(); ++d) {
        documents.append({num(d + 1), s.Documents[d], num(documentSegments(s, d))});
        docHead.append(fileName(s.Documents[d]));
    }
    docHead.append(QStringLiteral("Total"));
    for (int c = 0; c < s.Codes.size(); ++c) {
        const TStudyCode &code = s.Codes[c];
        const QString no = num(c + 1), name = FromAnsi(code.Name);
        codes.append({no, name, FromAnsi(code.TagText), num(code.SegmentCount), num(code.DocumentCount),
                      num(code.Segments.size())});
        QStringList r = {no, name};
        for (int count : code.PerDocument)
            r.append(num(count));
        r.append(num(code.SegmentCount));
        bydoc.append(r);
        coHead.append(name);
        r = QStringList{no, name};
        for (int o = 0; o < s.Codes.size(); ++o)
            r.append(o == c ? QString() : num(s.CoOccurrence[c][o]));
        cooc.append(r);
        for (const TStudySegment &seg : code.Segments)
            segments.append({no, name, seg.Text, num(seg.Count), num(seg.Documents)});
    }
    return CsvBytes(csvJoin(
        {csvSection(QStringLiteral("Documents"),
                    {QStringLiteral("No."), QStringLiteral("Document"), QStringLiteral("Segments")}, documents),
         csvSection(QStringLiteral("Codes"),
                    {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Tags"), QStringLiteral("Segments"),
                     QStringLiteral("Documents"), QStringLiteral("Distinct")},
                    codes),
         csvSection(QStringLiteral("Segments by document"), docHead, bydoc),
         csvSection(QStringLiteral("Co-occurrence: segments of the row's code that overlap a segment of the column's"),
                    coHead, cooc),
         csvSection(QStringLiteral("Distinct segments"),
                    {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Segment"), QStringLiteral("Count"),
                     QStringLiteral("Documents")},
                    segments)}));
}

namespace {

QStringList countCells(const TAgreementCounts &n)
{
    return {num(n.Both + n.FirstOnly), num(n.Both + n.SecondOnly), num(n.Both), FormatPercent(PercentAgreement(n)),
            FormatKappa(Kappa(n))};
}

} // namespace

bool WriteAgreementReport(const TAgreement &a, const QString &templatePath, const QString &reportPath)
{
    QString table;
    for (int c = 0; c < a.Codes.size(); ++c) {
        const TAgreementCode &code = a.Codes[c];
        const QStringList n = countCells(code.Counts);
        table += row(c + 1, td("no", num(c + 1)) + td("n", html(code.Name)) + TagsCell(code.ColorHex, code.TagText)
                                + td("f", n[0]) + td("f", n[1]) + td("f", n[2]) + td("f", undefinedOr(n[3]))
                                + td("f", undefinedOr(n[4])));
    }
    QString differences;
    for (int i = 0; i < a.Differences.size(); ++i) {
        const TDifference &d = a.Differences[i];
        differences += row(i + 1, td("f", num(d.Line)) + td("f", num(d.Column)) + td("n", html(a.Codes[d.Code].Name))
                                      + td(d.Coder == 1 ? "v v1" : "v v2", num(d.Coder)) + td("f", num(d.Length))
                                      + td("c", EscapeHtml(d.Text)));
    }
    const QStringList overall = countCells(a.Overall);
    return FillTemplateFile(templatePath, reportPath,
                            {{QStringLiteral("{@first}"), EscapeHtml(a.First)},
                             {QStringLiteral("{@second}"), EscapeHtml(a.Second)},
                             {QStringLiteral("{@units}"), num(a.Units)},
                             {QStringLiteral("{@codes}"), num(a.Codes.size())},
                             {QStringLiteral("{@used}"), num(a.CodesUsed)},
                             {QStringLiteral("{@percent}"), undefinedOr(overall[3])},
                             {QStringLiteral("{@kappa}"), undefinedOr(overall[4])},
                             {QStringLiteral("{@table}"), table},
                             {QStringLiteral("{@diffcount}"), num(a.Differences.size())},
                             {QStringLiteral("{@differences}"), differences}});
}

QByteArray FormatAgreementCsv(const TAgreement &a)
{
    QList<QStringList> codes, differences;
    for (int c = 0; c < a.Codes.size(); ++c) {
        const TAgreementCode &code = a.Codes[c];
        codes.append(QStringList{num(c + 1), FromAnsi(code.Name), FromAnsi(code.TagText)} + countCells(code.Counts));
    }
    codes.append(QStringList{QString(), QStringLiteral("Overall (%1 codes used)").arg(a.CodesUsed), QString()}
                 + countCells(a.Overall));
    for (const TDifference &d : a.Differences)
        differences.append({num(d.Line), num(d.Column), FromAnsi(a.Codes[d.Code].Name), num(d.Coder), num(d.Length),
                            d.Text});
    return CsvBytes(csvJoin(
        {csvSection(QStringLiteral("Versions"), {QStringLiteral("Version"), QStringLiteral("Document")},
                    {{QStringLiteral("1"), a.First}, {QStringLiteral("2"), a.Second}}),
         csvSection(QStringLiteral("Agreement over %1 characters").arg(a.Units),
                    {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Tags"),
                     QStringLiteral("Characters coded in 1"), QStringLiteral("Characters coded in 2"),
                     QStringLiteral("Characters coded in both"), QStringLiteral("Percent agreement"),
                     QStringLiteral("Kappa")},
                    codes, {7}),
         csvSection(QStringLiteral("Differences"),
                    {QStringLiteral("Line"), QStringLiteral("Column"), QStringLiteral("Code"),
                     QStringLiteral("Coded only in"), QStringLiteral("Characters"), QStringLiteral("Text")},
                    differences)}));
}
