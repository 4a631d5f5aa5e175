#pragma once
// Every counted code's segments and characters per speaker of a transcript.
#include <QByteArray>
#include <QList>
#include <QString>

#include "codelist/TagInfo.h"
#include "stats/Statistics.h"

class TSpeakerTurns;

// One speaker's share of a code: the segments that reach into its turns and the
// characters of them that lie there (line breaks left out). A segment spanning
// turns counts once for each of their speakers. Speaker empty: text before the
// first label.
struct TSpeakerCount {
    QString Speaker;
    int Segments = 0;
    qint64 Characters = 0;
    bool operator==(const TSpeakerCount &) const = default;
};
using TSpeakerCounts = QList<TSpeakerCount>;

// [i]: the i-th counted code's speakers that it has segments of, in the order the
// speakers first speak (no speaker last). All empty when the text has no turns.
QList<TSpeakerCounts> CountBySpeaker(const TTagArray &tags, const QString &text, const TSpeakerTurns &turns);
// The report's section of segments by speaker (for {@speakers}); empty when the
// text has no turns.
QString SpeakersSection(const TStatArray &stats, const QList<TSpeakerCounts> &bySpeaker);
// The table for spreadsheets: Code, Speaker, Segments, Characters.
QByteArray SpeakersCsv(const TStatArray &stats, const QList<TSpeakerCounts> &bySpeaker);
