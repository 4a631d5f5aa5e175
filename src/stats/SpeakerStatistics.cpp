/*
 * Splits the segments of a coded transcript among the speakers whose turns they reach into, and
 * renders the result as an HTML table or as CSV. CountBySpeaker does the counting; SpeakersSection
 * and SpeakersCsv pair its lists with the statistics by index, so both must hold the codes in the
 * same order. An empty speaker name stands for text before the first label and gets its caption
 * only on output.
 */
#include "stats/SpeakerStatistics.h"

#include <QHash>

#include "platform/CodePage.h"
#include "speakers/Speakers.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Segments.h"

namespace {

QString speakerName(const QString &speaker)
{
    return speaker.isEmpty() ? QStringLiteral("(no speaker)") : speaker;
}

} // namespace

QList<TSpeakerCounts> CountBySpeaker(const TTagArray &tags, const QString &text, const TSpeakerTurns &turns)
{
    // Leads from a code's index in tags to its index among the counted codes; -1 marks the codes
    // whose segments are skipped.
    QList<int> statOf(tags.size(), -1);
    int counted = 0;
    for (int i = 0; i < tags.size(); ++i)
        if (IsCountedCode(tags[i]))
            statOf[i] = counted++;
    // Sized before the early return, so that a text without turns still yields one empty list per
    // counted code.
    QList<TSpeakerCounts> all(counted);
    if (turns.TurnCount() == 0)
        return all;
    // Speakers in the order they first speak; no speaker after all of them.
    QHash<QString, int> order;
    // Labels A, B, A give A slot 0 and B slot 1; the empty name then takes slot 2.
    for (const TSpeakerLabel &l : turns.Labels())
        if (!order.contains(l.Name))
            order.insert(l.Name, int(order.size()));
    order.insert(QString(), int(order.size()));
    QList<QList<TSpeakerCount>> bySlot(counted, QList<TSpeakerCount>(order.size()));
    for (const TSegment &s : ExtractAllSegments(text, tags)) {
        if (s.TextLength == 0 || s.Code < 0 || s.Code >= statOf.size() || statOf[s.Code] < 0)
            continue;
        const int end = s.TextStart + s.TextLength;
        // Each turn's own text that the segment reaches into: a label is nobody's.
        QHash<QString, qint64> chars;
        for (int t = turns.TurnAt(s.TextStart); t < turns.TurnCount(); ++t) {
            // A t of -1 is the stretch before the first label. With one turn's text at 3 to 20 and
            // the next label at 20 to 23, a segment from 10 to 30 gives the first turn 10
            // characters and the next 7.
            const int from = t < 0 ? 0 : turns.Turn(t).TextStart;
            const int to = t + 1 < turns.TurnCount() ? turns.Turn(t + 1).Start : turns.TextLength();
            if (from >= end)
                break;
            if (std::max(from, s.TextStart) >= std::min(to, end))
                continue;
            // Taking the reference makes the speaker's entry even if only line breaks follow, so
            // the segment still counts, with 0 characters. Two turns of one speaker share the
            // entry and count the segment once.
            qint64 &n = chars[t < 0 ? QString() : turns.Turn(t).Speaker];
            for (int k = std::max(from, s.TextStart); k < std::min(to, end); ++k)
                if (text[k] != u'\r' && text[k] != u'\n')
                    ++n;
        }
        for (auto it = chars.cbegin(); it != chars.cend(); ++it) {
            TSpeakerCount &c = bySlot[statOf[s.Code]][order.value(it.key())];
            c.Speaker = it.key();
            ++c.Segments;
            c.Characters += it.value();
        }
    }
    // Slots are in speaking order, so dropping the unused ones keeps that order.
    for (int i = 0; i < counted; ++i)
        for (const TSpeakerCount &c : bySlot[i])
            if (c.Segments > 0)
                all[i].append(c);
    return all;
}

QString SpeakersSection(const TStatArray &stats, const QList<TSpeakerCounts> &bySpeaker)
{
    QString rows;
    for (qsizetype i = 0; i < stats.size() && i < bySpeaker.size(); ++i)
        for (const TSpeakerCount &c : bySpeaker[i])
            rows += QLatin1String("<tr><td class=\"n\">") + EscapeHtml(FromAnsi(stats[i].Name)) +
                    QLatin1String("</td>") + TagsCell(stats[i].ColorHex, stats[i].TagText) +
                    QLatin1String("<td>") + EscapeHtml(speakerName(c.Speaker)) + QLatin1String("</td><td class=\"co\">") +
                    QString::number(c.Segments) + QLatin1String("</td><td class=\"co\">") +
                    QString::number(c.Characters) + QLatin1String("</td></tr>\r\n");
    // No heading over an empty table; SpeakersCsv still writes its column titles then.
    if (rows.isEmpty())
        return {};
    return QLatin1String("<h2>Segments by speaker</h2>\r\n<table>\r\n<thead>\r\n<tr><th>Code</th><th>Tags</th>"
                         "<th>Speaker</th><th class=\"num\">Segments</th><th class=\"num\">Characters</th></tr>\r\n"
                         "</thead>\r\n<tbody>\r\n") +
           rows + QLatin1String("</tbody>\r\n</table>");
}

QByteArray SpeakersCsv(const TStatArray &stats, const QList<TSpeakerCounts> &bySpeaker)
{
    QString table;
    AppendCsvRow(table, {QStringLiteral("Code"), QStringLiteral("Speaker"), QStringLiteral("Segments"),
                         QStringLiteral("Characters")});
    for (qsizetype i = 0; i < stats.size() && i < bySpeaker.size(); ++i)
        for (const TSpeakerCount &c : bySpeaker[i])
            AppendCsvRow(table, {FromAnsi(stats[i].Name), speakerName(c.Speaker), QString::number(c.Segments),
                                 QString::number(c.Characters)},
                         {2, 3});
    return CsvBytes(table);
}
