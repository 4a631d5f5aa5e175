/*
 * Turns code statistics into the HTML rows of a report and puts them into a template. WriteReport
 * builds the table, the counts and the charts as placeholder values; FillTemplateFile, which other
 * reports can use with values of their own, splices them into the template text and writes the
 * result. Nothing is written until the whole report stands in memory. FormatSeconds is independent
 * of the rest.
 */
#include "stats/Report.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include "platform/CodePage.h"
#include "stats/Charts.h"
#include "formats/TextFile.h"
#include "velmora/Version.h"

namespace {

const QString CopyLine = QStringLiteral(u"\u00A9 2011 " VELMORA_TITLE);
const QString AuthorLine = QStringLiteral("the Velmora developers");

// The content goes in as markup, so text has to be escaped before it gets here, as TagsCell does.
QString cell(const char *cls, const QString &content)
{
    return QLatin1String("<td class=\"") + QLatin1String(cls) + QLatin1String("\">") + content
           + QLatin1String("</td>");
}

// Even rows start on a line of their own after an empty one (LF CR), so the
// report's source stays readable.
QString tableRow(const TStatInfo &s, int n, bool totals)
{
    QString row = n % 2 ? QStringLiteral("<tr>") : QStringLiteral("\n\r<tr class=\"o\">");
    row += cell("no", QString::number(n));
    row += NameCell(s.Name, s.Depth);
    row += TagsCell(s.ColorHex, s.TagText);
    row += cell("co", QString::number(s.DistinctCount));
    row += cell("f", QString::number(s.SegmentCount));
    if (totals)
        row += cell("tt", QString::number(s.TotalCount));
    row += cell("c", s.FreqList);
    row += QLatin1String("</tr>");
    return row;
}

} // namespace

const QString TotalPlaceholder = QStringLiteral("{@total}");
const QString TotalHeading = QStringLiteral("<th class=\"num\">With subcodes</th>");

// Depth 0 gets no style at all; depth 2 gets 0.6 + 1.5 * 2 = 3.6em.
QString NameCell(const QByteArray &name, int depth)
{
    // A code under another steps in by its depth.
    const QString indent = depth > 0 ? QStringLiteral(" style=\"padding-left:%1em\"").arg(0.6 + 1.5 * depth) : QString();
    return QLatin1String("<td class=\"n\"") + indent + QLatin1String(">") + EscapeHtml(FromAnsi(name)) +
           QLatin1String("</td>");
}

QString TagsCell(const QByteArray &colorHex, const QByteArray &tagText)
{
    return cell("t", QLatin1String("<font color=\"#") + EscapeHtml(FromAnsi(colorHex)) + QLatin1String("\">")
                         + EscapeHtml(FromAnsi(tagText)) + QLatin1String("</font>"));
}

bool FillTemplateFile(const QString &templatePath, const QString &reportPath, QList<TPlaceholder> fills)
{
    if (!QFileInfo::exists(templatePath))
        return false;
    const QString text = JoinLines(SplitLines(DecodeTextFile(ReadWholeFile(templatePath))));
    // The credits join the list before the loop below takes pointers to its elements: appending
    // later could move them. A name may stand in fills only once, these two included, since two
    // entries would share one position and pos - from would turn negative.
    fills.append({QStringLiteral("{@copy}"), CopyLine});
    fills.append({QStringLiteral("{@author}"), AuthorLine});

    // Only the template's own first occurrence of each placeholder is filled; the
    // values put in are never searched, so a segment or code name that reads like
    // a placeholder stays as it is.
    QList<std::pair<qsizetype, const TPlaceholder *>> at;
    // Only an upper estimate for the reserve: the replaced names are not taken off, and values
    // without a place count too.
    qsizetype size = text.size();
    for (const TPlaceholder &f : fills) {
        at.append({text.indexOf(f.Name), &f});
        size += f.Value.size();
    }
    // Callers list the values in any order; sorted by position, one pass from left to right is
    // enough. Names the template lacks have -1 and come first.
    std::sort(at.begin(), at.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString report;
    report.reserve(size);
    qsizetype from = 0;
    for (const auto &[pos, f] : at) {
        if (pos < 0)
            continue;
        // For "a{@hit}b" with the value 3: pos is 1, so "a" and "3" are added, from becomes 1 + 6
        // = 7, and the "b" follows after the loop.
        report += QStringView(text).mid(from, pos - from);
        report += f->Value;
        from = pos + f->Name.size();
    }
    report += QStringView(text).mid(from);

    WriteWholeFile(reportPath, EncodeUnicodeLines(SplitLines(report)));
    return true;
}

bool WriteReport(const TStatArray &stats, const QString &templatePath, const QString &reportPath,
                 const QString &speakers)
{
    // Checked before the table and the charts are built; FillTemplateFile checks the template
    // again for its direct callers.
    if (stats.isEmpty() || !QFileInfo::exists(templatePath))
        return false;
    // The column is there for a tree, and only where the template has its place.
    const bool tree = std::any_of(stats.cbegin(), stats.cend(), [](const TStatInfo &s) { return s.Depth > 0; });
    // The template is read here only for a tree. The answer must be known before the first row, as
    // heading and rows have to agree on the column.
    const bool totals = tree && DecodeTextFile(ReadWholeFile(templatePath)).contains(TotalPlaceholder);
    QString table;
    int hits = 0;
    for (int i = 0; i < stats.size(); ++i) {
        table += tableRow(stats[i], i + 1, totals);
        // Counts codes that have segments, not segments: 4, 0 and 2 segments give 2 hits among 3
        // items.
        if (stats[i].SegmentCount != 0)
            ++hits;
    }
    return FillTemplateFile(templatePath, reportPath,
                            {{QStringLiteral("{@item}"), QString::number(stats.size())},
                             {QStringLiteral("{@hit}"), QString::number(hits)},
                             {QStringLiteral("{@table}"), table},
                             {TotalPlaceholder, totals ? TotalHeading : QString()},
                             {QStringLiteral("{@charts}"), ChartsHtml(StatisticsCharts(stats))},
                             {QStringLiteral("{@speakers}"), speakers}});
}

QString FormatSeconds(double seconds)
{
    QString s = QString::number(seconds, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // Never an exponent: write the digits out in full.
        const int exponent = s.mid(e + 1).toInt();
        // Keeps 15 significant digits: 0.00001234 comes as 1.234e-05, so it is written with 14 + 5
        // = 19 decimals and then trimmed. From 1e15 up no decimals are left.
        s = QString::number(seconds, 'f', std::max(0, 14 - exponent));
        // Zeros are cut only behind a point; 1000000000000000 must keep its own.
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
    }
    // Comes last, because the steps above look for a point whatever the user's separator is.
    return s.replace(u'.', QLocale::system().decimalPoint());
}
