// Long commands say how far they have come.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "app/DocumentFiles.h"
#include "codelist/TagInfo.h"
#include "coding/Highlighter.h"
#include "platform/RichEdit.h"

namespace {

TEST(Progress, RtfSaveReportsEachMegabyteUpToTheWhole)
{
    ScratchDir dir;
    TRichEdit editor;
    // Each line has 31 characters, so 120,000 of them make about 3.7 million, enough for several
    // reports.
    editor.SetText(QString::fromUtf8("访谈 <a>line</a> and more words\r\n").repeated(120'000));
    std::vector<std::pair<qint64, qint64>> calls;
    ASSERT_TRUE(SaveDocument(editor, dir.path("a.rtf"), stRichText, nullptr,
                             [&](qint64 done, qint64 total) { calls.emplace_back(done, total); }));
    ASSERT_GE(calls.size(), 3u); // a file of several megabytes
    // Strictly rising: each report must stand for more bytes written than the one before.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first) << i;
    EXPECT_EQ(calls.back().first, calls.back().second);
    // Reporting must not change what is written.
    EXPECT_EQ(ReadBytes(dir.path("a.rtf")), editor.SaveRichText());
}

TEST(Progress, HighlightingReportsItsPassesInOrder)
{
    TRichEdit editor;
    editor.SetText(QString::fromUtf8("访谈 <a>line</a> and <b>more</b> words\r\n").repeated(60'000));
    TTagArray tags(2);
    tags[0].BeginTag = "<a>";
    tags[0].EndTag = "</a>";
    tags[0].Color = 0x0000FF;
    tags[1].BeginTag = "<b>";
    tags[1].EndTag = "</b>";
    std::vector<std::pair<qint64, qint64>> calls;
    HighlightTags(tags, editor, [&](qint64 done, qint64 total) { calls.emplace_back(done, total); });
    ASSERT_FALSE(calls.empty()); // messages run every 15 ms, and the run takes longer
    // Equal neighbours are allowed here, since these reports follow the clock rather than a fixed
    // amount of work.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].first, calls[i - 1].first) << i;
    // Three passes (two codes and the tag marks) over the text.
    EXPECT_EQ(calls.back().second, 3 * editor.TextLength());
    // The last timed report may come before the end, so it only has to stay within the total.
    EXPECT_LE(calls.back().first, calls.back().second);
}

} // namespace
