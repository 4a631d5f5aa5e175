#include "stats/Report.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/TextFile.h"

namespace {

const QString CopyLine = QStringLiteral(u"\u00A9 2011 Velmora 1.1");
const QString AuthorLine = QStringLiteral("the Velmora developers");

QString cell(const char *cls, const QString &content)
{
    return QLatin1String("<td class=\"") + QLatin1String(cls) + QLatin1String("\">") + content
           + QLatin1String("</td>");
}

// Even rows start on a line of their own after an empty one (LF CR), so the
// report's source stays readable.
QString tableRow(const TStatInfo &s, int n)
{
    QString row = n % 2 ? QStringLiteral("<tr>") : QStringLiteral("\n\r<tr class=\"o\">");
    row += cell("no", QString::number(n));
    row += cell("n", EscapeHtml(FromAnsi(s.Name)));
    row += cell("t", QLatin1String("<font color=\"#") + EscapeHtml(FromAnsi(s.ColorHex)) + QLatin1String("\">")
                         + EscapeHtml(FromAnsi(s.TagText)) + QLatin1String("</font>"));
    row += cell("co", QString::number(s.DistinctCount));
    row += cell("f", QString::number(s.SegmentCount));
    row += cell("c", s.FreqList);
    row += QLatin1String("</tr>");
    return row;
}

} // namespace

bool WriteReport(const TStatArray &stats, const QString &templatePath, const QString &reportPath)
{
    if (stats.isEmpty() || !QFileInfo::exists(templatePath))
        return false;
    const QString text = JoinLines(SplitLines(DecodeTextFile(ReadWholeFile(templatePath))));

    QString table;
    int hits = 0;
    for (int i = 0; i < stats.size(); ++i) {
        table += tableRow(stats[i], i + 1);
        if (stats[i].SegmentCount != 0)
            ++hits;
    }

    // Only the template's own first occurrence of each placeholder is filled; the
    // values put in are never searched, so a segment or code name that reads like
    // a placeholder stays as it is.
    struct Fill {
        QString name;
        QString value;
        qsizetype pos = -1;
    };
    Fill fills[] = {{QStringLiteral("{@item}"), QString::number(stats.size())},
                    {QStringLiteral("{@hit}"), QString::number(hits)},
                    {QStringLiteral("{@table}"), table},
                    {QStringLiteral("{@copy}"), CopyLine},
                    {QStringLiteral("{@author}"), AuthorLine}};
    for (Fill &f : fills)
        f.pos = text.indexOf(f.name);
    std::sort(std::begin(fills), std::end(fills), [](const Fill &a, const Fill &b) { return a.pos < b.pos; });
    QString report;
    report.reserve(text.size() + table.size());
    qsizetype from = 0;
    for (const Fill &f : fills) {
        if (f.pos < 0)
            continue;
        report += QStringView(text).mid(from, f.pos - from);
        report += f.value;
        from = f.pos + f.name.size();
    }
    report += QStringView(text).mid(from);

    WriteWholeFile(reportPath, EncodeUnicodeLines(SplitLines(report)));
    return true;
}

QString FormatSeconds(double seconds)
{
    QString s = QString::number(seconds, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    if (e >= 0) {
        // Never an exponent: write the digits out in full.
        const int exponent = s.mid(e + 1).toInt();
        s = QString::number(seconds, 'f', std::max(0, 14 - exponent));
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
    }
    return s.replace(u'.', QLocale::system().decimalPoint());
}
