/*
 * Turns the counts of a study, and of the agreement between coded versions of a text, into HTML
 * reports and CSV exports. The HTML side builds table rows as markup and hands them, with the
 * charts, to FillTemplateFile under {@...} placeholders. The CSV side builds rows as string lists,
 * which csvSection puts under a title and a head. Both share the number helpers, where an empty
 * string stands for an undefined figure: a dash in HTML, an empty cell in CSV. WriteStudyFiles and
 * WriteAgreementFiles sit on top: they make the charts once, write the report, and go on to the
 * chart files only if that worked.
 */
#include "study/StudyReport.h"

#include <QFileInfo>
#include <QStringList>

#include <charconv>
#include <future>
#include <cstring>
#include <numeric>

#include "formats/TextFile.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Statistics.h"
#include "study/Attributes.h"
#include "study/StudyCharts.h"

// Two decimals, so 66.666 gives "66.67". No value gives an empty string, which undefinedOr relies
// on to tell an undefined figure from a real 0.00.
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

// The content goes in as markup, so plain text has to be escaped by the caller first; that also
// lets undefinedOr pass a span through.
QString td(const char *cls, const QString &content)
{
    return QLatin1String("<td class=\"") + QLatin1String(cls) + QLatin1String("\">") + content
           + QLatin1String("</td>");
}

// Rows count from 1: odd ones are plain, even ones get the class "o" for the shading. The cells
// must come as finished td markup.
QString row(int n, const QString &cells)
{
    return (n % 2 ? QStringLiteral("<tr>") : QStringLiteral("<tr class=\"o\">")) + cells + QStringLiteral("</tr>\n");
}

// Decodes before escaping, since EscapeHtml works on the decoded text. Code names take this way;
// texts that are already a QString go to EscapeHtml directly.
QString html(const QByteArray &ansi) { return EscapeHtml(FromAnsi(ansi)); }

// The result is markup and must not be escaped again. It tests for an empty string, so it fits the
// output of FormatPercent and FormatKappa, where empty means there is no figure.
QString undefinedOr(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("<span class=\"u\" title=\"undefined\">\u2013</span>") : value;
}

QString fileName(const QString &path) { return QFileInfo(path).fileName(); }
// QFileInfo gives "." as the path of a bare file name; that is shown as no folder. "data/a.txt"
// gives "data", "a.txt" gives an empty string.
QString folderOf(const QString &path)
{
    const QString dir = QFileInfo(path).path();
    return dir == QLatin1String(".") ? QString() : dir;
}

// One CSV table: a row with the title alone, the head, then the data. The numbers are column
// indexes from 0 and go along with the data rows only. The callers in this code list the kappa and
// alpha columns there, the figures that can be negative. Adding a column before one of those means
// changing its index too.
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

// The extra line break goes between sections, with none after the last.
QString csvJoin(const QStringList &sections) { return sections.join(QLatin1String("\r\n")); }

// Adds up one column of the table of codes by documents: counts of 2, 0 and 3 for the document
// give 5. PerDocument needs an entry for that document in every code, as the index is not checked.
int documentSegments(const TStudy &s, int doc)
{
    int n = 0;
    for (const TStudyCode &c : s.Codes)
        n += c.PerDocument[doc];
    return n;
}

} // namespace

namespace {

// An empty attribute value is a value of its own in the tables and needs a label to be seen. The
// text is not escaped here: the HTML sections do that, the CSV takes it as it is.
QString valueText(const QString &v) { return v.isEmpty() ? QStringLiteral("(no value)") : v; }

// Per code, each attribute's values: segments and documents; empty without a table.
QString attributeSection(const TStudy &s)
{
    if (s.AttributeNames.isEmpty())
        return QString();
    QString rows;
    // Runs on through both loops, so the shading alternates down the whole table and does not
    // start again at each code.
    int n = 0;
    // Counted once before the loops, because one entry holds the figures of all codes, found by
    // the code's index. Three codes and four attribute values give twelve rows.
    const QList<TAttributeCount> counts = CountByAttribute(s);
    for (int c = 0; c < s.Codes.size(); ++c)
        for (const TAttributeCount &a : counts)
            rows += row(++n, td("n", html(s.Codes[c].Name)) + td("d", EscapeHtml(a.Attribute))
                                 + td("c", EscapeHtml(valueText(a.Value))) + td("f", num(a.DocumentCount))
                                 + td(a.Segments[c] ? "f" : "f z", num(a.Segments[c]))
                                 + td(a.Documents[c] ? "f" : "f z", num(a.Documents[c])));
    return QStringLiteral("<h2>By document attribute</h2>\n<p class=\"note\">Per code and each value of each "
                          "attribute in the attributes table: the segments in the documents with that value and "
                          "how many of those documents hold one.</p>\n<table>\n<thead><tr><th>Code</th>"
                          "<th>Attribute</th><th>Value</th><th class=\"num\">Documents with it</th>"
                          "<th class=\"num\">Segments</th><th class=\"num\">Documents</th></tr></thead>\n<tbody>\n")
           + rows + QStringLiteral("</tbody>\n</table>\n");
}

// Per code, each speaker attribute's values: segments and characters in the turns
// of the speakers with the value; empty without speakers' attributes.
QString speakerAttributeSection(const TStudy &s)
{
    if (s.SpeakerAttributes.isEmpty())
        return QString();
    QString rows;
    int n = 0;
    // The figures are read with value(c), which gives 0 where an entry has none for the code, so a
    // short list shows as greyed zeros.
    for (int c = 0; c < s.Codes.size(); ++c)
        for (const TStudy::TSpeakerAttributeCount &a : s.SpeakerAttributes)
            rows += row(++n, td("n", html(s.Codes[c].Name)) + td("d", EscapeHtml(a.Attribute))
                                 + td("c", EscapeHtml(valueText(a.Value)))
                                 + td(a.Segments.value(c) ? "f" : "f z", num(a.Segments.value(c)))
                                 + td(a.Characters.value(c) ? "f" : "f z", num(a.Characters.value(c))));
    return QStringLiteral("<h2>By speaker attribute</h2>\n<p class=\"note\">Per code and each value of each "
                          "attribute the study gives its speakers: the segments in the turns of the speakers with "
                          "that value and their characters there (a segment spanning turns counts for each of "
                          "their speakers).</p>\n<table>\n<thead><tr><th>Code</th><th>Attribute</th><th>Value</th>"
                          "<th class=\"num\">Segments</th><th class=\"num\">Characters</th></tr></thead>\n<tbody>\n")
           + rows + QStringLiteral("</tbody>\n</table>\n");
}

} // namespace

namespace {

// The study's tables have a cell per code and document: they are written straight
// into one string each, without a string per cell.
class HtmlTable {
public:
    // Open to the caller, who also appends finished cells such as those of TagsCell between Row
    // and EndRow. While a thread fills a table, no other may touch it.
    QString Text;

    // A row, numbered from 1, every other one shaded.
    void Row(int n) { Text += n % 2 ? QLatin1String("<tr>") : QLatin1String("<tr class=\"o\">"); }
    void EndRow() { Text += QLatin1String("</tr>\n"); }
    // The content is added as it is, so the caller escapes it.
    void Cell(const char *cls, QStringView content)
    {
        Text += QLatin1String("<td class=\"");
        Text += QLatin1String(cls);
        Text += QLatin1String("\">");
        Text += content;
        Text += QLatin1String("</td>");
    }
    // Writes the digits straight into the markup. The class name must be short, as the whole cell
    // has to fit the buffer in append.
    void Cell(const char *cls, qint64 n) { append({"<td class=\"", cls, "\">"}, n, "</td>"); }
    // A number cell, greyed when 0.
    void Count(qint64 n) { Cell(n ? "f" : "f z", n); }
    // A column head with the number n, whose full name shows on pointing at it.
    void Head(const QString &title, int n)
    {
        // The title lands inside a quoted attribute, so it must come escaped. The visible head is
        // just the number, which keeps the columns narrow when there are many documents or codes.
        Text += QLatin1String("<th class=\"num\" title=\"");
        Text += title;
        append({"\">"}, n, "</th>");
    }

private:
    // The pieces, n's digits and the end, in one go.
    void append(std::initializer_list<const char *> pieces, qint64 n, const char *end)
    {
        // The pieces are copied without a check on length, so they must stay short. The longest
        // use here is 16 characters of opening tag with the class "f z", at most 20 for a qint64
        // with its sign, and 5 for the end: 41 of 96.
        char buffer[96];
        char *at = buffer;
        for (const char *p : pieces)
            at = std::copy(p, p + std::strlen(p), at);
        // The limit keeps the last 8 bytes free, and "</td>" and "</th>" take 5. A longer end tag
        // would need a larger reserve.
        at = std::to_chars(at, buffer + sizeof buffer - 8, n).ptr; // room for the end
        at = std::copy(end, end + std::strlen(end), at);
        // to_chars writes no terminating zero, so the length comes from how far the pointer has
        // moved.
        Text += QLatin1StringView(buffer, at - buffer);
    }
};

} // namespace

// For a caller that has no charts yet. WriteStudyFiles uses the longer form, as it needs the same
// charts again for their files.
bool WriteStudyReport(const TStudy &s, const QString &templatePath, const QString &reportPath)
{
    return WriteStudyReport(s, templatePath, reportPath, StudyCharts(s, reportPath));
}

// Returns what FillTemplateFile returns; reportWritten reads false as a missing template. The
// tables are complete before the template is filled, so an exception while building them leaves
// the report unwritten.
bool WriteStudyReport(const TStudy &s, const QString &templatePath, const QString &reportPath,
                      const QList<TChart> &charts)
{
    const int docs = int(s.Documents.size());
    // The long tables are made on three threads: the documents', the codes' (a cell
    // per code and document), the distinct segments'.
    HtmlTable doclist, dochead;
    // The task writes to doclist and dochead by reference, so they are declared before the future:
    // if something throws further down, the future's destructor waits for the thread before the
    // tables go. The column heads and the list share one loop and so the same document numbers.
    auto documentTables = std::async(std::launch::async, [&] {
        for (int d = 0; d < docs; ++d) {
            const QFileInfo path(s.Documents[d]);
            const QString name = EscapeHtml(path.fileName());
            dochead.Head(name, d + 1);
            doclist.Row(d + 1);
            doclist.Cell("no", d + 1);
            doclist.Cell("d", name);
            // An empty cell for a bare file name, by the same rule as folderOf, but with the
            // QFileInfo already at hand.
            doclist.Cell("p", EscapeHtml(path.path() == QLatin1String(".") ? QString() : path.path()));
            doclist.Cell("f", documentSegments(s, d));
            doclist.EndRow();
        }
    });
    // Escaped once here and used in five tables. The list has to be complete before the next task
    // starts, because that thread reads it while this one does too; nothing may change it after
    // that.
    QStringList names;
    for (const TStudyCode &code : s.Codes)
        names.append(html(code.Name));
    HtmlTable segrows;
    auto segmentTable = std::async(std::launch::async, [&] {
        // Numbers the rows across all codes, so the shading runs on from one code to the next.
        int n = 0;
        for (int c = 0; c < s.Codes.size(); ++c)
            for (const TStudySegment &seg : s.Codes[c].Segments) {
                segrows.Row(++n);
                segrows.Cell("n", names[c]);
                segrows.Cell("c", EscapeHtml(seg.Text));
                segrows.Cell("f", seg.Count);
                segrows.Cell("f", seg.Documents);
                segrows.EndRow();
            }
    });
    // Summed over the codes for {@segments}, so a passage coded with two codes counts twice. The
    // test for the template below comes before reading it, so a missing file is left for
    // FillTemplateFile to report through its result.
    int segments = 0;
    // The column of totals with subcodes is there for a tree, and only where the
    // template has its place.
    const bool withTree = s.Tree && QFileInfo::exists(templatePath)
                          && DecodeTextFile(ReadWholeFile(templatePath)).contains(TotalPlaceholder);
    HtmlTable totals, bydoc, coochead, cooc;
    for (int c = 0; c < s.Codes.size(); ++c) {
        const TStudyCode &code = s.Codes[c];
        // Opens a row with the code's number and name. Three tables use it, so a code has the same
        // number in each, and the same as its column in the co-occurrence table.
        const auto lead = [&](HtmlTable &table) {
            table.Row(c + 1);
            table.Cell("no", c + 1);
            table.Cell("n", names[c]);
        };
        segments += code.SegmentCount;
        lead(totals);
        // TagsCell returns a whole cell as markup, so it goes past Cell and straight into the
        // text.
        totals.Text += TagsCell(code.ColorHex, code.TagText);
        totals.Cell("f", code.SegmentCount);
        // The same flag decides on the heading put in for TotalPlaceholder. If the two differed,
        // the cells after this one would stand under the wrong heads.
        if (withTree)
            totals.Cell("tt", code.TreeCount);
        totals.Cell("f", code.DocumentCount);
        // The number of distinct segments, where SegmentCount above counts each occurrence: "a"
        // twice and "b" once give 2 here and 3 there.
        totals.Cell("f", code.Segments.size());
        totals.EndRow();
        lead(bydoc);
        // The counts come in the order of s.Documents, which is also the order of the heads made
        // in the other thread. The code's total closes the row.
        for (int count : code.PerDocument)
            bydoc.Count(count);
        bydoc.Cell("f s", code.SegmentCount);
        bydoc.EndRow();
        coochead.Head(names[c], c + 1);
        lead(cooc);
        // The row's code comes first in the index, and the table need not be symmetric: one long
        // segment of A over three short ones of B gives 1 in row A and 3 in row B. A code against
        // itself gets a dash.
        for (int o = 0; o < s.Codes.size(); ++o)
            if (o == c)
                cooc.Cell("f self", u"\u2013");
            else
                cooc.Count(s.CoOccurrence[c][o]);
        cooc.EndRow();
    }
    // Waits for both threads, and throws here what they threw. doclist, dochead and segrows may
    // not be read before this.
    documentTables.get();
    segmentTable.get();
    return FillTemplateFile(templatePath, reportPath,
                            {{QStringLiteral("{@documents}"), num(docs)},
                             {QStringLiteral("{@codes}"), num(s.Codes.size())},
                             {QStringLiteral("{@segments}"), num(segments)},
                             {QStringLiteral("{@doclist}"), doclist.Text},
                             {QStringLiteral("{@totals}"), totals.Text},
                             {TotalPlaceholder, withTree ? TotalHeading : QString()},
                             {QStringLiteral("{@dochead}"), dochead.Text},
                             {QStringLiteral("{@bydoc}"), bydoc.Text},
                             {QStringLiteral("{@coochead}"), coochead.Text},
                             {QStringLiteral("{@cooc}"), cooc.Text},
                             {QStringLiteral("{@segrows}"), segrows.Text},
                             {QStringLiteral("{@attributes}"), attributeSection(s)},
                             {QStringLiteral("{@speakerattributes}"), speakerAttributeSection(s)},
                             {QStringLiteral("{@charts}"), ChartsHtml(charts)}});
}

// The same tables as the HTML report, but as plain text without escaping. There is no template to
// ask, so the column of totals with subcodes depends on s.Tree alone.
QByteArray FormatStudyCsv(const TStudy &s)
{
    QList<QStringList> documents, codes, bydoc, cooc, segments;
    QStringList docHead = {QStringLiteral("No."), QStringLiteral("Code")};
    // Copied before any document is added, so both tables start with the number and the code and
    // then go their own way.
    QStringList coHead = docHead;
    for (int d = 0; d < s.Documents.size(); ++d) {
        // The list of documents keeps the path as the study has it, while the column heads below
        // take the file name alone. Two files of one name in different folders get equal heads and
        // are told apart by their order here.
        documents.append({num(d + 1), s.Documents[d], num(documentSegments(s, d))});
        docHead.append(fileName(s.Documents[d]));
    }
    // Has to follow the last document, since each row below ends with the code's total. Two
    // documents make five columns: number, code, two counts, total.
    docHead.append(QStringLiteral("Total"));
    for (int c = 0; c < s.Codes.size(); ++c) {
        const TStudyCode &code = s.Codes[c];
        const QString no = num(c + 1), name = FromAnsi(code.Name);
        codes.append({no, name, FromAnsi(code.TagText), num(code.SegmentCount), num(code.DocumentCount),
                      num(code.Segments.size())});
        if (s.Tree) // last, so that the columns before stay where they were
            codes.last().append(num(code.TreeCount));
        QStringList r = {no, name};
        for (int count : code.PerDocument)
            r.append(num(count));
        r.append(num(code.SegmentCount));
        bydoc.append(r);
        coHead.append(name);
        r = QStringList{no, name};
        // The diagonal stays an empty cell, so that it does not read as a count of 0 and the
        // columns still line up.
        for (int o = 0; o < s.Codes.size(); ++o)
            r.append(o == c ? QString() : num(s.CoOccurrence[c][o]));
        cooc.append(r);
        for (const TStudySegment &seg : code.Segments)
            segments.append({no, name, seg.Text, num(seg.Count), num(seg.Documents)});
    }
    // The head of the codes gets its seventh column under the same condition as the rows above.
    QStringList sections = {csvSection(QStringLiteral("Documents"),
                    {QStringLiteral("No."), QStringLiteral("Document"), QStringLiteral("Segments")}, documents),
         csvSection(QStringLiteral("Codes"),
                    QStringList{QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Tags"),
                                QStringLiteral("Segments"), QStringLiteral("Documents"), QStringLiteral("Distinct")}
                        + (s.Tree ? QStringList{QStringLiteral("With subcodes")} : QStringList()),
                    codes),
         csvSection(QStringLiteral("Segments by document"), docHead, bydoc),
         csvSection(QStringLiteral("Co-occurrence: segments of the row's code that overlap a segment of the column's"),
                    coHead, cooc),
         csvSection(QStringLiteral("Distinct segments"),
                    {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Segment"), QStringLiteral("Count"),
                     QStringLiteral("Documents")},
                    segments)};
    // The two attribute sections come last and are left out altogether when there is nothing to
    // show, so the sections before them keep their order.
    if (!s.AttributeNames.isEmpty()) {
        QList<QStringList> rows;
        const QList<TAttributeCount> counts = CountByAttribute(s);
        for (int c = 0; c < s.Codes.size(); ++c)
            for (const TAttributeCount &a : counts)
                rows.append({num(c + 1), FromAnsi(s.Codes[c].Name), a.Attribute, valueText(a.Value),
                             num(a.DocumentCount), num(a.Segments[c]), num(a.Documents[c])});
        sections.append(csvSection(QStringLiteral("By document attribute"),
                                   {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Attribute"),
                                    QStringLiteral("Value"), QStringLiteral("Documents with the value"),
                                    QStringLiteral("Segments"), QStringLiteral("Documents")},
                                   rows));
    }
    // As in the HTML section, value(c) makes a missing figure a 0.
    if (!s.SpeakerAttributes.isEmpty()) {
        QList<QStringList> rows;
        for (int c = 0; c < s.Codes.size(); ++c)
            for (const TStudy::TSpeakerAttributeCount &a : s.SpeakerAttributes)
                rows.append({num(c + 1), FromAnsi(s.Codes[c].Name), a.Attribute, valueText(a.Value),
                             num(a.Segments.value(c)), num(a.Characters.value(c))});
        sections.append(csvSection(QStringLiteral("By speaker attribute"),
                                   {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Attribute"),
                                    QStringLiteral("Value"), QStringLiteral("Segments"), QStringLiteral("Characters")},
                                   rows));
    }
    return CsvBytes(csvJoin(sections));
}

namespace {

// Both, FirstOnly and SecondOnly don't overlap, so what one version coded is its own part plus the
// shared one: Both 30, FirstOnly 10 and SecondOnly 5 give 40, 35 and 30. pairRows takes percent
// and kappa by their places, 3 and 4, so the order must stay.
QStringList countCells(const TAgreementCounts &n)
{
    return {num(n.Both + n.FirstOnly), num(n.Both + n.SecondOnly), num(n.Both), FormatPercent(PercentAgreement(n)),
            FormatKappa(Kappa(n))};
}

QString alphaText(const QList<qint64> &coders) { return FormatKappa(KrippendorffAlpha(coders)); }
// Entry k counts the characters that k versions coded, so leaving out entry 0 leaves those coded
// by at least one: {70, 20, 10} gives 30. The list must have its entry 0, as the sum starts one
// past the beginning.
qint64 codedByAny(const TAgreementCode &c) { return std::accumulate(c.Coders.begin() + 1, c.Coders.end(), qint64(0)); }

// The version numbers (from 1) of a pair, and its caption.
std::pair<int, int> versionsOf(const TCoderAgreement &a, qsizetype pair)
{
    // PairOf runs parallel to Pairs and counts versions from 0: {0, 2} becomes versions 1 and 3.
    return {a.PairOf[pair].first + 1, a.PairOf[pair].second + 1};
}

// Per code of one pair: coded in each, in both, percent and kappa, then the same
// over coded text only.
QString pairRows(const TAgreement &a)
{
    QString table;
    for (int c = 0; c < a.Codes.size(); ++c) {
        const TAgreementCode &code = a.Codes[c];
        const QStringList n = countCells(code.Counts);
        // Of these cells the table takes just the percent and the kappa; the counts of coded
        // characters are shown once, from the full text.
        const QStringList coded = countCells(CodedOnly(code.Counts));
        table += row(c + 1, td("no", num(c + 1)) + td("n", html(code.Name)) + TagsCell(code.ColorHex, code.TagText)
                                + td("f", n[0]) + td("f", n[1]) + td("f", n[2]) + td("f", undefinedOr(n[3]))
                                + td("f", undefinedOr(n[4])) + td("f", undefinedOr(coded[3]))
                                + td("f", undefinedOr(coded[4])));
    }
    return table;
}

// With Coder 1 or 2 the cell gets a class of its own, so the two can be styled apart; any other
// value gets the neutral one. Code is an index into a.Codes and must be valid.
QString differenceRows(const TAgreement &a)
{
    QString differences;
    for (int i = 0; i < a.Differences.size(); ++i) {
        const TDifference &d = a.Differences[i];
        differences += row(i + 1, td("f", num(d.Line)) + td("f", num(d.Column)) + td("n", html(a.Codes[d.Code].Name))
                                      + td(d.Coder == 1 ? "v v1" : d.Coder == 2 ? "v v2" : "v", d.CodersText())
                                      + td("f", num(d.Length)) + td("c", EscapeHtml(d.Text)));
    }
    return differences;
}

// One pair's whole figures: percent and kappa, over all text and coded text only,
// alpha and the segments matched.
QStringList pairFigures(const TAgreement &p)
{
    // Always seven entries, with an empty string where a figure is undefined. The order is fixed
    // by its readers: the report takes 0 and 1 as its main percent and kappa, and the CSV table of
    // pairs has its heads in this order.
    return {FormatPercent(PercentAgreement(p.Overall)),  FormatKappa(Kappa(p.Overall)),
            FormatPercent(PercentAgreement(CodedOnly(p.Overall))), FormatKappa(Kappa(CodedOnly(p.Overall))),
            alphaText(p.OverallCoders), alphaText(CodedOnly(p.OverallCoders)),
            FormatPercent(MatchedPercent(p.AllSegments()))};
}

// Makes a single comparison look like a set of versions with one pair, so that one report writer
// serves both. The comparison is then both the whole and the pair, of versions 1 and 2.
TCoderAgreement asVersions(const TAgreement &a)
{
    TCoderAgreement v;
    v.All = a;
    v.Pairs = {a};
    v.PairOf = {{0, 1}};
    return v;
}

} // namespace

bool WriteAgreementReport(const TAgreement &agreement, const QString &templatePath, const QString &reportPath)
{
    return WriteAgreementReport(asVersions(agreement), templatePath, reportPath);
}

bool WriteAgreementReport(const TCoderAgreement &v, const QString &templatePath, const QString &reportPath)
{
    return WriteAgreementReport(v, templatePath, reportPath, AgreementCharts(v.All));
}

// Figures come from two places: v.All holds those over all versions, such as alpha, matched
// segments and the differences, while percent and kappa belong to a pair and come from v.Pairs.
bool WriteAgreementReport(const TCoderAgreement &v, const QString &templatePath, const QString &reportPath,
                          const QList<TChart> &charts)
{
    const TAgreement &a = v.All;
    QString versions, pairs, codes, perPair;
    for (int i = 0; i < a.Versions.size(); ++i)
        versions += row(i + 1, td("no", num(i + 1)) + td("d", EscapeHtml(fileName(a.Versions[i])))
                                   + td("p", EscapeHtml(folderOf(a.Versions[i]))));
    for (int p = 0; p < v.Pairs.size(); ++p) {
        const auto [i, j] = versionsOf(v, p);
        QString cells = td("no", num(i)) + td("no", num(j));
        for (const QString &f : pairFigures(v.Pairs[p]))
            cells += td("f", undefinedOr(f));
        pairs += row(p + 1, cells);
        // arg replaces every occurrence of the lowest marker, so the first call fills both %1 and
        // the second both %2. The bare percent signs in the heads have no digit after them and
        // stay. The rows are added after the calls, so a "%1" in a code name is left alone.
        perPair += QStringLiteral("<h2>Versions %1 and %2, per code</h2>\n<div class=\"wide\"><table>\n<thead><tr>"
                                  "<th class=\"num\">No.</th><th>Code</th><th>Tags</th><th class=\"num\">Coded in %1</th>"
                                  "<th class=\"num\">Coded in %2</th><th class=\"num\">In both</th>"
                                  "<th class=\"num\">Agreement %</th><th class=\"num\">Kappa</th>"
                                  "<th class=\"num\">Agreement % (coded text)</th>"
                                  "<th class=\"num\">Kappa (coded text)</th></tr></thead>\n<tbody>\n")
                       .arg(i)
                       .arg(j)
                   + pairRows(v.Pairs[p]) + QStringLiteral("</tbody>\n</table></div>\n");
    }
    for (int c = 0; c < a.Codes.size(); ++c) {
        const TAgreementCode &code = a.Codes[c];
        const TSegmentCounts segments = code.AllSegments();
        // Alpha is given twice, over all the text and over the coded text alone, because a rare
        // code agrees mostly on text that nobody coded.
        codes += row(c + 1, td("no", num(c + 1)) + td("n", html(code.Name)) + TagsCell(code.ColorHex, code.TagText)
                                + td("f", num(codedByAny(code))) + td("f", undefinedOr(alphaText(code.Coders)))
                                + td("f", undefinedOr(alphaText(CodedOnly(code.Coders))))
                                + td("f", num(segments.Segments)) + td("f", num(segments.Matched))
                                + td("f", undefinedOr(FormatPercent(MatchedPercent(segments)))));
    }
    // With no pairs, value(0) gives a default TAgreement, so the list still has its seven entries
    // and the indexes 0 and 1 below hold.
    const QStringList first = pairFigures(v.Pairs.value(0));
    return FillTemplateFile(templatePath, reportPath,
                            {{QStringLiteral("{@first}"), EscapeHtml(a.First)},
                             {QStringLiteral("{@second}"), EscapeHtml(a.Second)},
                             {QStringLiteral("{@versioncount}"), num(a.Versions.size())},
                             {QStringLiteral("{@versions}"), versions},
                             {QStringLiteral("{@units}"), num(a.Units)},
                             {QStringLiteral("{@codes}"), num(a.Codes.size())},
                             {QStringLiteral("{@used}"), num(a.CodesUsed)},
                             {QStringLiteral("{@percent}"), undefinedOr(first[0])},
                             {QStringLiteral("{@kappa}"), undefinedOr(first[1])},
                             {QStringLiteral("{@alpha}"), undefinedOr(alphaText(a.OverallCoders))},
                             {QStringLiteral("{@alphacoded}"), undefinedOr(alphaText(CodedOnly(a.OverallCoders)))},
                             {QStringLiteral("{@segments}"), undefinedOr(FormatPercent(MatchedPercent(a.AllSegments())))},
                             {QStringLiteral("{@threshold}"), num(a.Threshold)},
                             {QStringLiteral("{@pairs}"), pairs},
                             {QStringLiteral("{@codetable}"), codes},
                             {QStringLiteral("{@pertables}"), perPair},
                             {QStringLiteral("{@table}"), pairRows(v.Pairs.value(0))},
                             {QStringLiteral("{@diffcount}"), num(a.Differences.size())},
                             {QStringLiteral("{@differences}"), differenceRows(a)},
                             {QStringLiteral("{@charts}"), ChartsHtml(charts)}});
}

namespace {

QString versionsSection(const TAgreement &a)
{
    QList<QStringList> rows;
    for (int i = 0; i < a.Versions.size(); ++i)
        rows.append({num(i + 1), a.Versions[i]});
    return csvSection(QStringLiteral("Versions"), {QStringLiteral("Version"), QStringLiteral("Document")}, rows);
}

// The numbers i and j are versions counted from 1 and go only into the heads. The figures come
// from the comparison passed in, whose first version is i and second is j.
QString pairSection(const TAgreement &a, const QString &title, int i, int j)
{
    QList<QStringList> codes;
    for (int c = 0; c < a.Codes.size(); ++c) {
        const TAgreementCode &code = a.Codes[c];
        codes.append(QStringList{num(c + 1), FromAnsi(code.Name), FromAnsi(code.TagText)} + countCells(code.Counts));
    }
    // The number and the tags stay empty, which keeps the row at the eight columns of the head.
    codes.append(QStringList{QString(), QStringLiteral("Overall (%1 codes used)").arg(a.CodesUsed), QString()}
                 + countCells(a.Overall));
    return csvSection(title,
                      {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Tags"),
                       QStringLiteral("Characters coded in %1").arg(i), QStringLiteral("Characters coded in %1").arg(j),
                       QStringLiteral("Characters coded in both"), QStringLiteral("Percent agreement"),
                       QStringLiteral("Kappa")},
                      codes, {7});
}

// The head depends on the number of versions: with two, a difference is text that just one of them
// coded; with more, several may have coded it, and the cell names them.
QString differencesSection(const TAgreement &a)
{
    QList<QStringList> differences;
    for (const TDifference &d : a.Differences)
        differences.append({num(d.Line), num(d.Column), FromAnsi(a.Codes[d.Code].Name), d.CodersText(), num(d.Length),
                            d.Text});
    return csvSection(QStringLiteral("Differences"),
                      {QStringLiteral("Line"), QStringLiteral("Column"), QStringLiteral("Code"),
                       a.Versions.size() == 2 ? QStringLiteral("Coded only in") : QStringLiteral("Coded in"),
                       QStringLiteral("Characters"), QStringLiteral("Text")},
                      differences);
}

} // namespace

// The short export for one comparison, without alpha or matched segments. The versions are 1 and 2
// by definition.
QByteArray FormatAgreementCsv(const TAgreement &a)
{
    return CsvBytes(csvJoin({versionsSection(a),
                             pairSection(a, QStringLiteral("Agreement over %1 characters").arg(a.Units), 1, 2),
                             differencesSection(a)}));
}

// Sections in order: the versions, a table per pair, the figures of the pairs side by side, the
// codes over all versions, the differences.
QByteArray FormatAgreementCsv(const TCoderAgreement &v)
{
    const TAgreement &a = v.All;
    QStringList sections = {versionsSection(a)};
    for (int p = 0; p < v.Pairs.size(); ++p) {
        const auto [i, j] = versionsOf(v, p);
        // With a single pair the title is the one the export of a single comparison has. The
        // number of characters is that of the whole, the same for every pair.
        const QString title = v.Pairs.size() == 1
                                  ? QStringLiteral("Agreement over %1 characters").arg(a.Units)
                                  : QStringLiteral("Versions %1 and %2: agreement over %3 characters").arg(i).arg(j).arg(a.Units);
        sections.append(pairSection(v.Pairs[p], title, i, j));
    }
    QList<QStringList> pairs;
    for (int p = 0; p < v.Pairs.size(); ++p) {
        const auto [i, j] = versionsOf(v, p);
        pairs.append(QStringList{num(i), num(j)} + pairFigures(v.Pairs[p]));
    }
    // The two version columns shift pairFigures by two, so the indexes 3, 5, 6 and 7 are the two
    // kappas and the two alphas.
    sections.append(csvSection(
        QStringLiteral("Every pair of versions, over the codes either uses"),
        {QStringLiteral("Version"), QStringLiteral("Version"), QStringLiteral("Percent agreement"),
         QStringLiteral("Kappa"), QStringLiteral("Percent agreement, coded text"), QStringLiteral("Kappa, coded text"),
         QStringLiteral("Alpha"), QStringLiteral("Alpha, coded text"), QStringLiteral("Segments matched (%)")},
        pairs, {3, 5, 6, 7}));
    QList<QStringList> codes;
    QStringList head = {QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Tags"),
                        QStringLiteral("Characters coded by any"), QStringLiteral("Alpha"),
                        QStringLiteral("Alpha, coded text")};
    // Two columns for each version, so the width varies: with three versions the table has 6 + 6 +
    // 1 = 13 columns.
    for (int i = 0; i < a.Versions.size(); ++i)
        head += {QStringLiteral("Segments in %1").arg(i + 1), QStringLiteral("Matched in %1").arg(i + 1)};
    head += {QStringLiteral("Segments matched (%)")};
    // Fills those columns and the closing percentage. The list must have one entry per version, in
    // their order, or the cells slip out from under the heads. The percentage comes from the total
    // over the versions, not from an average of theirs.
    const auto segmentCells = [](const QList<TSegmentCounts> &perVersion, const TSegmentCounts &all) {
        QStringList cells;
        for (const TSegmentCounts &s : perVersion)
            cells += {num(s.Segments), num(s.Matched)};
        return cells + QStringList{FormatPercent(MatchedPercent(all))};
    };
    // The two alpha columns. They stand before the columns per version, so the number of versions
    // doesn't move them.
    QList<int> numbers = {4, 5};
    for (int c = 0; c < a.Codes.size(); ++c) {
        const TAgreementCode &code = a.Codes[c];
        codes.append(QStringList{num(c + 1), FromAnsi(code.Name), FromAnsi(code.TagText), num(codedByAny(code)),
                                 alphaText(code.Coders), alphaText(CodedOnly(code.Coders))}
                     + segmentCells(code.Segments, code.AllSegments()));
    }
    // The sum of the column above over the codes in use. A character with two codes counts once
    // for each, so the sum can exceed the number of characters in the text.
    qint64 coded = 0;
    for (const TAgreementCode &code : a.Codes)
        if (code.Used())
            coded += codedByAny(code);
    codes.append(QStringList{QString(), QStringLiteral("Overall (%1 codes used)").arg(a.CodesUsed), QString(),
                             num(coded), alphaText(a.OverallCoders), alphaText(CodedOnly(a.OverallCoders))}
                 + segmentCells(a.OverallSegments, a.AllSegments()));
    sections.append(csvSection(QStringLiteral("All %1 versions: alpha over %2 characters; segments matched at %3 % "
                                              "of the longer")
                                   .arg(a.Versions.size())
                                   .arg(a.Units)
                                   .arg(a.Threshold),
                               head, codes, numbers));
    sections.append(differencesSection(a));
    return CsvBytes(csvJoin(sections));
}

namespace {

// Turns the false of a report writer into an exception, so that the callers stop before they write
// chart files for a report that isn't there.
void reportWritten(bool wrote, const QString &reportPath)
{
    if (!wrote)
        throw EFileError(QStringLiteral("The report template does not exist, so \"%1\" was not written.").arg(reportPath));
}

} // namespace

// Returns the charts for further use. The report comes first: if the template is missing, the
// exception leaves the chart files and segment pages unwritten and the caller's list as it was.
QList<TChart> WriteStudyFiles(const TStudy &study, const TTagArray &tags, const QString &templatePath,
                              const QString &reportPath, QStringList *written)
{
    const QList<TChart> charts = StudyCharts(study, reportPath);
    reportWritten(WriteStudyReport(study, templatePath, reportPath, charts), reportPath);
    const QStringList files = WriteChartFiles(charts, reportPath);
    WriteSegmentPages(tags, study, reportPath);
    // The list is optional and is added to, not replaced, so one list can collect the files of
    // several reports. It gets the report and the chart files; the segment pages are not in it.
    if (written)
        *written << reportPath << files;
    return charts;
}

// The same order as WriteStudyFiles, without segment pages. The charts show the figures over all
// versions, not those of single pairs.
QList<TChart> WriteAgreementFiles(const TCoderAgreement &agreement, const QString &templatePath,
                                  const QString &reportPath, QStringList *written)
{
    const QList<TChart> charts = AgreementCharts(agreement.All);
    reportWritten(WriteAgreementReport(agreement, templatePath, reportPath, charts), reportPath);
    const QStringList files = WriteChartFiles(charts, reportPath);
    if (written)
        *written << reportPath << files;
    return charts;
}
