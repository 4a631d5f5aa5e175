/*
 * Counts coded segments and their characters per speaker and puts the counts into the report and a
 * CSV table. The counting tests scan a text for turns, then give CountBySpeaker the codes, that
 * same text and the turns. The result holds one list per code, in code list order, and goes to
 * SpeakersSection or SpeakersCsv next to the statistics of the same codes.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "codelist/TagInfo.h"
#include "formats/IniFile.h"
#include "speakers/Speakers.h"
#include "stats/Csv.h"
#include "stats/SpeakerStatistics.h"

namespace {

// The expected lists rely on the order in the file: Job first, Place second.
TTagArray focusCodes()
{
    TIniFile ini(DataPath("speakers/codes.ini"));
    TTagArray tags;
    ReadTagList(ini, tags);
    return tags;
}

TStatInfo stat(const char *name)
{
    TStatInfo s;
    s.Name = name;
    s.TagText = "<job>...</job>";
    s.ColorHex = "2E8B57";
    return s;
}

TEST(SpeakerStatistics, FocusGroupPerCodeAndSpeaker)
{
    const QString text = EditorTextOf("speakers/focusgroup-coded.txt");
    TSpeakerTurns turns;
    turns.Scan(text);
    // Job: "first job", "two years." (Maria's second paragraph), "同事". Place: the
    // segment from Tom's turn into Toom's counts for both, each with its own part.
    const QList<TSpeakerCounts> expected = {
        {{"Interviewer", 1, 9}, {"Maria", 1, 10}, {"Li", 1, 2}},
        {{"Maria", 1, 6}, {"Tom", 1, 41}, {"Toom", 1, 14}, {"R1", 1, 10}},
    };
    // Each entry is the speaker, the segments and the characters: "first job" is 9 and "同事" is 2,
    // so bytes do not count.
    EXPECT_EQ(CountBySpeaker(focusCodes(), text, turns), expected);
}

TEST(SpeakerStatistics, TextBeforeTheFirstLabelIsNoSpeakers)
{
    const QString text = "<job>intro</job>\r\nA: <job>x</job>";
    TSpeakerTurns turns;
    turns.Scan(text);
    // The part without a speaker comes last although it is first in the text. The second code has
    // no segment and keeps an empty list.
    const QList<TSpeakerCounts> expected = {{{"A", 1, 1}, {"", 1, 5}}, {}};
    EXPECT_EQ(CountBySpeaker(focusCodes(), text, turns), expected);
}

TEST(SpeakerStatistics, NoTurnsNoSection)
{
    const QString text = "plain <job>x</job>";
    TSpeakerTurns turns;
    turns.Scan(text);
    const QList<TSpeakerCounts> counts = CountBySpeaker(focusCodes(), text, turns);
    EXPECT_EQ(counts, (QList<TSpeakerCounts>{{}, {}}));
    EXPECT_TRUE(SpeakersSection({stat("Job"), stat("Place")}, counts).isEmpty());
}

TEST(SpeakerStatistics, ReportAndTableEscapeSpeakers)
{
    const TStatArray stats = {stat("Job")};
    const QList<TSpeakerCounts> counts = {{{"<b>Ann</b>", 2, 7}, {"=cmd", 1, 1}, {"", 1, 3}}};
    const QString html = SpeakersSection(stats, counts);
    EXPECT_TRUE(html.contains("&lt;b&gt;Ann&lt;/b&gt;</td><td class=\"co\">2</td><td class=\"co\">7</td>"));
    EXPECT_TRUE(html.contains("(no speaker)"));
    // The table keeps angle brackets as they are and guards the leading equals sign instead.
    EXPECT_EQ(SpeakersCsv(stats, counts),
              CsvBytes("Code,Speaker,Segments,Characters\r\nJob,<b>Ann</b>,2,7\r\nJob,'=cmd,1,1\r\n"
                       "Job,(no speaker),1,3\r\n"));
}

} // namespace
