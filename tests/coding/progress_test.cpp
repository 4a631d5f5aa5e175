// Long commands say how far they have come.
#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "editor/DocumentFiles.h"
#include "codelist/TagInfo.h"
#include "coding/Highlighter.h"
#include "editor/RichEdit.h"
#include "formats/Rtf.h"

#include <QTextDocument>
#include <algorithm>

namespace {

TEST(Progress, RtfSaveReportsEachMegabyteUpToTheWhole)
{
    ScratchDir dir;
    TRichEdit editor;
    // 31 characters a line make 3.72 million, enough for the three reports asked for below.
    editor.SetText(QString::fromUtf8("访谈 <a>line</a> and more words\r\n").repeated(120'000));
    std::vector<std::pair<qint64, qint64>> calls;
    ASSERT_TRUE(SaveDocument(editor, dir.path("a.rtf"), stRichText, nullptr,
                             [&](qint64 done, qint64 total) { calls.emplace_back(done, total); }));
    ASSERT_GE(calls.size(), 3u); // a file of several megabytes
    // Strictly rising: no amount may be reported twice, not even at the end.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GT(calls[i].first, calls[i - 1].first) << i;
    EXPECT_EQ(calls.back().first, calls.back().second);
    // Reporting must not alter the output: the file equals what the editor gives without a
    // callback.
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
    // Equal neighbours are allowed here, since reports are timed and two may fall on the same
    // amount.
    for (size_t i = 1; i < calls.size(); ++i)
        EXPECT_GE(calls[i].first, calls[i - 1].first) << i;
    // Three passes (two codes and the tag marks) over the text.
    EXPECT_EQ(calls.back().second, 3 * editor.TextLength());
    // Only an upper bound: the last timed report may come before the work ends, whereas a save
    // must finish on the total.
    EXPECT_LE(calls.back().first, calls.back().second);
}

} // namespace

namespace {

struct LoadCase {
    const char *name;
    bool rich;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of LoadCase;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name; }

class LoadProgress : public ::testing::TestWithParam<LoadCase> {};

// A long document, half of it in one format (long runs), half coded in colours.
QString WriteLongDocument(const ScratchDir &dir, bool rich)
{
    const QString line = QString::fromUtf8("访谈 one line of an interview, with more words\r\n");
    const QString text = line.repeated(30'000);
    const QString path = dir.path(rich ? "long.rtf" : "long.txt");
    if (!rich) {
        WriteBytes(path, text.toUtf8());
        return path;
    }
    TRichEdit editor;
    editor.SetText(text);
    // The text has 46 * 30,000 = 1,380,000 characters. The stretches start at 690,000 and the last
    // ends at 1,289,740, so all lie inside it. Colours run from 1 to 8 in turn, so neighbouring
    // stretches differ.
    for (int i = 0; i < 2'000; ++i) {
        editor.Select(int(text.size() / 2) + i * 300, 40);
        editor.SetSelColor(1 + i % 8);
    }
    // EXPECT rather than ASSERT, which can't be used in a function that returns a value.
    EXPECT_TRUE(SaveDocument(editor, path, stRichText));
    return path;
}

TEST_P(LoadProgress, RisesToTheWholeAndLeavesTheSameDocument)
{
    ScratchDir dir;
    const QString path = WriteLongDocument(dir, GetParam().rich);
    // Loaded without a callback, this editor is the reference for the one that reports.
    TRichEdit quiet;
    LoadDocument(quiet, path);
    TRichEdit told;
    std::vector<std::pair<qint64, qint64>> calls;
    LoadDocument(told, path, nullptr, [&](qint64 done, qint64 total) { calls.emplace_back(done, total); });

    ASSERT_GE(calls.size(), 4u);
    for (size_t i = 1; i < calls.size(); ++i) {
        EXPECT_GE(calls[i].first, calls[i - 1].first) << i;
        // The total must hold from the first report on, or the share done could jump back.
        EXPECT_EQ(calls[i].second, calls[0].second) << i;
    }
    // The middle report must lie strictly between nothing and the whole, which rules out a load
    // that reports only at its two ends.
    EXPECT_GT(calls[calls.size() / 2].first, 0);
    EXPECT_LT(calls[calls.size() / 2].first, calls.back().second);
    EXPECT_EQ(calls.back().first, calls.back().second);

    // Text, every character's format and the undo history as without progress.
    EXPECT_EQ(told.Text(), quiet.Text());
    EXPECT_EQ(told.SaveRichText(), quiet.SaveRichText());
    EXPECT_EQ(told.document()->blockCount(), quiet.document()->blockCount());
    EXPECT_FALSE(told.document()->isUndoAvailable());
    if (GetParam().rich) {
        // Only the RTF case can compare with the file itself, as SaveRichText doesn't write plain
        // text.
        EXPECT_EQ(told.SaveRichText(), ReadBytes(path));
    }
}

// The lambda's result becomes the end of each test's name, so the names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Progress, LoadProgress,
                         ::testing::Values(LoadCase{"Rtf", true}, LoadCase{"Txt", false}),
                         [](const ::testing::TestParamInfo<LoadCase> &info) { return std::string(info.param.name); });

// The reader itself, on the bytes: every few tens of kilobytes, up to all of them.
TEST(Progress, RtfReaderCountsTheBytesItRead)
{
    ScratchDir dir;
    const QByteArray bytes = ReadBytes(WriteLongDocument(dir, true));
    QTextDocument doc;
    std::vector<qint64> done;
    ReadRtf(bytes, doc, [&](qint64 d, qint64 total) {
        EXPECT_EQ(total, bytes.size());
        done.push_back(d);
    });
    // At least one report per full 128 KB on average; a file of 1.4 million bytes needs 10.
    ASSERT_GE(done.size(), size_t(bytes.size() / (128 * 1024)));
    EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
    EXPECT_EQ(done.back(), bytes.size());
    // Writing the document out again gives the same bytes, so reading with a callback lost
    // nothing.
    EXPECT_EQ(WriteRtf(doc), bytes);
}

} // namespace
