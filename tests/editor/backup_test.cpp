// The timed backup: written off the window's thread, only when the document changed,
// with the bytes of an RTF save, never over the last good file on failure.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <vector>

#include "TestSupport.h"
#include "editor/Backup.h"
#include "editor/DocumentFiles.h"
#include "platform/Errors.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"

namespace {

class BackupTest : public ::testing::Test {
protected:
    ScratchDir dir;
    QString path = dir.path("backup.tmp");
    TRichEdit editor;
    TBackup backup{editor.document()};
    int writes = 0;

    void SetUp() override
    {
        backup.SetWriter([this](const QString &p, const std::function<bool(QIODevice &)> &fill) {
            ++writes;
            WriteWholeFile(p, fill);
        });
    }
    // One tick and its write; true when it wrote.
    bool tick()
    {
        const bool started = backup.Tick(path);
        backup.Wait();
        return started;
    }
};

TEST_F(BackupTest, WritesOnlyWhatChanged)
{
    struct Step {
        const char *what;
        std::function<void(TRichEdit &)> change;
        bool writes;
    };
    const std::vector<Step> steps = {
        {"blank document", [](TRichEdit &e) { e.SetText(" \r\n\t"); }, false},
        {"text", [](TRichEdit &e) { e.SetText("one <a>two</a>"); }, true},
        {"nothing changed", [](TRichEdit &) {}, false},
        {"colour only", [](TRichEdit &e) { e.Select(4, 10); e.SetSelColor(255); }, true},
        {"nothing changed again", [](TRichEdit &) {}, false},
        {"typing", [](TRichEdit &e) { e.Select(0, 0); e.SetSelText("x"); }, true},
        {"undo", [](TRichEdit &e) { e.Undo(); }, true},
    };
    for (const Step &s : steps) {
        s.change(editor);
        const int before = writes;
        EXPECT_EQ(tick(), s.writes) << s.what;
        EXPECT_EQ(writes - before, s.writes ? 1 : 0) << s.what;
    }
    // A save stands for a backup: the file goes, and comes back only after a change.
    ASSERT_TRUE(QFileInfo::exists(path));
    backup.Saved(path);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(tick());
    EXPECT_FALSE(QFileInfo::exists(path));
    editor.SetSelText("y");
    EXPECT_TRUE(tick());
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(BackupTest, SameBytesAsSavingAsRichText)
{
    editor.SetText(QString::fromUtf8("访谈 <a>一</a>\r\n\r\nline {two} \\ <b>three</b>\r\n"));
    editor.Select(3, 8);
    editor.SetSelColor(0x0000FF);
    editor.Select(10, 9);
    editor.SetSelSize(9);
    editor.SetSelStyle(fsBold | fsItalic);
    editor.Select(20, 4);
    editor.SetSelFontName("Courier");
    ASSERT_TRUE(tick());
    ASSERT_TRUE(SaveDocument(editor, dir.path("saved.rtf"), stRichText));
    EXPECT_EQ(ReadBytes(path), ReadBytes(dir.path("saved.rtf")));
}

TEST_F(BackupTest, FailureKeepsTheLastGoodFileAndTriesAgain)
{
    editor.SetText("first");
    ASSERT_TRUE(tick());
    const QByteArray good = ReadBytes(path);
    backup.SetWriter([](const QString &, const std::function<bool(QIODevice &)> &) {
        throw EFileError(QStringLiteral("disk full"));
    });
    editor.SetText("second");
    bool reported = true;
    QObject::connect(&backup, &TBackup::Finished, [&](bool ok) { reported = ok; });
    EXPECT_TRUE(tick());
    EXPECT_FALSE(reported);
    EXPECT_EQ(ReadBytes(path), good);
    // The document still counts as not backed up: the next tick writes it.
    backup.SetWriter([](const QString &p, const std::function<bool(QIODevice &)> &fill) { WriteWholeFile(p, fill); });
    EXPECT_TRUE(tick());
    EXPECT_TRUE(reported);
    EXPECT_NE(ReadBytes(path), good);
}

TEST_F(BackupTest, OneWriteAtATimeAndNoneAfterASave)
{
    editor.SetText(QString("words and words \r\n").repeated(20'000));
    for (int i = 0; i < 5; ++i) {
        editor.SetSelText(QString::number(i));
        ASSERT_TRUE(backup.Tick(path)) << i;
        // Until the write has been reported, ticks wait their turn.
        editor.SetSelText("more");
        EXPECT_FALSE(backup.Tick(path)) << i;
        // A save meanwhile: the write in flight must not bring the file back.
        bool reported = false;
        const auto report = QObject::connect(&backup, &TBackup::Finished, [&](bool ok) { reported = ok; });
        backup.Saved(path);
        backup.Wait();
        QObject::disconnect(report);
        // The save made the backup needless: no failure to tell.
        EXPECT_TRUE(reported) << i;
        EXPECT_FALSE(QFileInfo::exists(path)) << i;
        EXPECT_TRUE(QDir(dir.path()).entryList({"backup*"}, QDir::Files | QDir::Hidden).isEmpty()) << i;
    }
    QCoreApplication::processEvents(); // the queued reports find nothing left to do
    EXPECT_FALSE(backup.Busy());
}

// A save while the snapshot is still being taken ends that backup, and tells no failure.
TEST_F(BackupTest, SaveDuringTheSnapshotEndsItQuietly)
{
    editor.SetText(QString("a short line\r\n").repeated(100'000));
    bool reported = false;
    QObject::connect(&backup, &TBackup::Finished, [&](bool ok) { reported = ok; });
    ASSERT_TRUE(backup.Tick(path));
    ASSERT_TRUE(backup.TakingSnapshot());
    backup.Saved(path);
    EXPECT_TRUE(reported);
    EXPECT_FALSE(backup.Busy());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// As the timer runs it: the snapshot in slices between events, the user typing
// meanwhile, the report queued back to the window's thread.
TEST_F(BackupTest, TypingDuringTheSnapshotIsBackedUpToo)
{
    editor.SetText(QString("a short line\r\n").repeated(100'000));
    // The shortest slices, so that the snapshot takes many however fast the machine.
    TBackup::SetSliceBudget(0);
    struct Restore {
        ~Restore() { TBackup::SetSliceBudget(6); }
    } restore;
    bool finished = false;
    QObject::connect(&backup, &TBackup::Finished, [&](bool ok) { finished = ok; });
    ASSERT_TRUE(backup.Tick(path));
    ASSERT_TRUE(backup.TakingSnapshot());
    editor.Select(editor.TextLength() / 2, 5);
    editor.SetSelText(QString::fromUtf8("typed 中间"));
    editor.Select(3, 0);
    editor.SetSelText("x");
    while (backup.Busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(finished);
    ASSERT_TRUE(SaveDocument(editor, dir.path("saved.rtf"), stRichText));
    EXPECT_EQ(ReadBytes(path), ReadBytes(dir.path("saved.rtf")));
}

} // namespace
