#include <gtest/gtest.h>

#include <QDir>
#include <QIODevice>
#include <QFile>
#include <QFileInfo>

#include <QDateTime>

#include <csignal>
#include <optional>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "formats/TextFile.h"

namespace {
QByteArray bytes(const char *s, int n) { return QByteArray(s, n); }
} // namespace

TEST(TextFile, DecodeDetectsTheMarkAndCutsAtNul)
{
    SetAnsiCodeSet("GB18030");
    struct { QByteArray in; QString out; } cases[] = {
        {bytes("\xFF\xFE" "a\0\x2d\x4e", 6), QString::fromUtf8("a中")},
        {bytes("\xFE\xFF" "\0a\x4e\x2d", 6), QString::fromUtf8("a中")},
        {bytes("\xEF\xBB\xBF" "a\xE4\xB8\xAD", 7), QString::fromUtf8("a中")},
        {bytes("a\xD6\xD0", 3), QString::fromUtf8("a中")},      // no mark: the code page
        {bytes("\xFF\xFE" "a\0\0\0b\0", 8), "a"},
        {bytes("\xFE\xFF" "\0a\0\0\0b", 8), "a"},
        {bytes("\xEF\xBB\xBF" "a\0b", 6), "a"},
        {bytes("a\0b", 3), "a"},
        {bytes("\xFF\xFE" "a\0b", 5), "a"},                      // odd byte dropped
        {bytes("\xFF\xFE", 2), ""},
        {QByteArray(), ""},
        {bytes("\xFF\xFE" "\x00\xD8" "x\0", 6), QString(QChar(0xD800)) + "x"}, // lone surrogate kept
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeTextFile(c.in), c.out) << c.in.toHex().constData();
    SetAnsiCodeSet(QByteArray());
}

TEST(TextFile, SplitLinesAtEveryKindOfBreak)
{
    struct { const char *in; int n; QStringList lines; } cases[] = {
        {"", 0, {}},
        {"a", 1, {"a"}},
        {"a\r\n", 3, {"a"}},
        {"\r\n", 2, {""}},
        {"a\r\nb", 4, {"a", "b"}},
        {"a\rb\nc\r\n\r\n", 10, {"a", "b", "c", ""}},
        {"a\n\rb", 4, {"a", "", "b"}},
        {"a\r\nb\0c\r\nd", 9, {"a", "b"}},
        {"\0a", 2, {}},
    };
    for (const auto &c : cases) {
        const QByteArray in(c.in, c.n);
        EXPECT_EQ(SplitLines(QString::fromLatin1(in)), c.lines) << in.toHex().constData();
        QList<QByteArray> expected;
        for (const QString &l : c.lines)
            expected.append(l.toLatin1());
        EXPECT_EQ(SplitLines(in), expected) << in.toHex().constData();
    }
}

TEST(TextFile, EncodeEndsEveryLineWithCrLf)
{
    EXPECT_EQ(EncodeUnicodeLines({"a", QString::fromUtf8("中")}),
              bytes("\xFF\xFE" "a\0\r\0\n\0\x2d\x4e\r\0\n\0", 14));
    EXPECT_EQ(EncodeUnicodeLines({}), bytes("\xFF\xFE", 2));
    EXPECT_EQ(EncodeUnicodeLines({""}), bytes("\xFF\xFE\r\0\n\0", 6));
    EXPECT_EQ(EncodeAnsiLines({"a", "b"}), QByteArray("a\r\nb\r\n"));
    EXPECT_EQ(EncodeAnsiLines({}), QByteArray());
    EXPECT_EQ(JoinLines({"a", ""}), "a\r\n\r\n");
    // A text whose last line has no break saves like the same text with one.
    EXPECT_EQ(EncodeAnsiLines(SplitLines(QByteArray("a\r\nb"))), EncodeAnsiLines(SplitLines(QByteArray("a\r\nb\r\n"))));
}

TEST(TextFile, ReadAndWriteWholeFiles)
{
    ScratchDir dir;
    const QString path = dir.path("doc.txt");
    WriteWholeFile(path, "a much longer first version");
    WriteWholeFile(path, "short");
    EXPECT_EQ(ReadWholeFile(path), QByteArray("short"));
    WriteWholeFile(path, QByteArray());
    EXPECT_EQ(ReadWholeFile(path), QByteArray());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"doc.txt"}); // no temporary left
    // The replaced file keeps its permissions; through a link, the file linked to is
    // replaced and the link stays.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QFile::link(path, dir.path("link.txt"));
    WriteWholeFile(dir.path("link.txt"), "through the link");
    EXPECT_EQ(ReadBytes(path), QByteArray("through the link"));
    EXPECT_TRUE(QFileInfo(dir.path("link.txt")).isSymLink());
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// A writer that gives up half way (out of memory while the bytes are made) leaves the
// previous file as it was and no temporary beside it.
TEST(TextFile, WriterThatThrowsLeavesThePreviousFile)
{
    ScratchDir dir;
    const QString path = dir.path("doc.rtf");
    WriteWholeFile(path, "previous");
    EXPECT_THROW(WriteWholeFile(path,
                                [](QIODevice &out) {
                                    out.write("half");
                                    throw std::bad_alloc();
                                    return true;
                                }),
                 std::bad_alloc);
    EXPECT_EQ(ReadBytes(path), QByteArray("previous"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"doc.rtf"});
}

namespace {

QStringList filesIn(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

void setWritten(const QString &path, const QDateTime &when)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// A save killed half way leaves its temporary; the next save of that file removes
// it, and nothing else: not a user's file of a like name, not another file's, not one
// written since that save began, not one a save still holds.
TEST(TextFile, NextWriteRemovesWhatAKilledWriteLeft)
{
    ScratchDir dir;
    const QString path = dir.path("doc.rtf");
    WriteWholeFile(path, "coded");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            WriteWholeFile(path, [&](QIODevice &out) {
                out.write(QByteArray(4096, 'x'));
                (void)!::write(ready[1], "w", 1);
                for (;;)
                    ::pause();
                return true;
            });
        } catch (...) {
        }
        ::_exit(1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    const QStringList left = filesIn(dir.path());
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    const QString temporary = left.value(left.indexOf("doc.rtf") == 0 ? 1 : 0);

    // The kill came before the next save: how long before is the test's to say.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    setWritten(dir.path(temporary), before);
    const struct {
        const char *name;
        QDateTime written;
    } kept[] = {
        {"doc.rtf.backup", before},           // a user's, of six letters too
        {"doc.rtf.velmora-abc12", before},    // not the pattern's length
        {"other.rtf.velmora-abc123", before}, // another file's
        {"doc.rtf.velmora-later1", QDateTime::currentDateTime().addSecs(3600)},
        {"doc.rtf.velmora-held12", before},
    };
    for (const auto &k : kept) {
        WriteBytes(dir.path(k.name), "keep");
        setWritten(dir.path(k.name), k.written);
    }
    QFile held(dir.path("doc.rtf.velmora-held12"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX), 0);

    WriteWholeFile(path, "coded again");
    EXPECT_EQ(ReadBytes(path), QByteArray("coded again"));
    QStringList expected = {"doc.rtf"};
    for (const auto &k : kept)
        expected << k.name;
    expected.sort();
    EXPECT_EQ(filesIn(dir.path()), expected);
}

TEST(TextFile, FailuresNameThePathAndTheReason)
{
    ScratchDir dir;
    const QString missing = dir.path("none/x.txt");
    try {
        ReadWholeFile(missing);
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_EQ(e.message(), "Cannot open file \"" + missing + "\". No such file or directory");
    }
    try {
        WriteWholeFile(missing, "x");
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains("\"" + missing + "\". ")) << e.what();
    }
    // A folder in the way of the target stays as it was.
    QDir(dir.path()).mkdir("sub");
    WriteBytes(dir.path("sub/keep.txt"), "kept");
    EXPECT_THROW(WriteWholeFile(dir.path("sub"), "x"), EFileError);
    EXPECT_EQ(ReadBytes(dir.path("sub/keep.txt")), QByteArray("kept"));
}

// A write that does not fit says why, in the system's words, and the file it was
// to replace stays whole. Small writes matter as much as large ones: they are the
// ones a buffered writer only fails to flush at the end.
TEST(TextFile, FullDiskNamesTheSystemsReason)
{
    ScratchDir dir;
    FullDisk disk(dir.path("full"));
    struct Case {
        const char *what;
        bool fullDisk; // else a file size limit
        qsizetype size;
        const char *reason;
    } cases[] = {
        {"full disk, small file", true, 100, "No space left on device"},
        {"full disk, large file", true, 100'000, "No space left on device"},
        {"size limit, small file", false, 5'000, "File too large"},
        {"size limit, large file", false, 100'000, "File too large"},
    };
    const QByteArray previous = "the previous version";
    WriteBytes(dir.path("full/doc.txt"), previous);
    WriteBytes(dir.path("doc.txt"), previous);
    disk.fill();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fullDisk && !disk.mounted())
            continue;
        const QString path = dir.path(c.fullDisk ? "full/doc.txt" : "doc.txt");
        QString message;
        try {
            std::optional<FileSizeLimit> limit;
            if (!c.fullDisk)
                limit.emplace(1024);
            WriteWholeFile(path, QByteArray(c.size, 'n'));
        } catch (const EFileError &e) {
            message = e.message();
        }
        EXPECT_EQ(message.toStdString(), ("Cannot write file \"" + path + "\". " + c.reason).toStdString());
        EXPECT_EQ(ReadBytes(path).toStdString(), previous.toStdString());
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{"doc.txt"});
    }
    if (!disk.mounted())
        GTEST_SKIP() << "the full-disk cases need to mount a small file system (root)";
}

// A file past the limit is refused by name, before it is read when its size is known
// (a sparse file of more than 512 MB is refused at once), as soon as the reading
// passes the limit when it is not (/dev/zero would fill the memory).
TEST(TextFile, FilesPastTheSizeLimitAreRefused)
{
    ScratchDir dir;
    auto refusal = [](const QString &path, qint64 limit) -> QString {
        try {
            ReadWholeFile(path, limit);
        } catch (const EFileError &e) {
            return e.message();
        }
        return QString();
    };
    const QString big = dir.path("big.txt");
    WriteBytes(big, "x");
    if (QFile::resize(big, MaxFileBytes + 1)) {
        EXPECT_EQ(refusal(big, MaxFileBytes),
                  "Cannot open file \"" + big + "\". It is larger than 512 MB, the most the program reads");
    }
    EXPECT_EQ(MaxFileBytes, qint64(512) * 1024 * 1024);
    EXPECT_EQ(refusal("/dev/zero", 1 << 20),
              "Cannot open file \"/dev/zero\". It is larger than 1 MB, the most the program reads");
    // Up to the limit is fine; files whose size the system does not know are read whole.
    const QString exact = dir.path("exact.txt");
    WriteBytes(exact, QByteArray(100'000, 'e'));
    EXPECT_EQ(ReadWholeFile(exact, 100'000).size(), 100'000);
    EXPECT_EQ(refusal(exact, 99'999),
              "Cannot open file \"" + exact + "\". It is larger than 99999 bytes, the most the program reads");
    EXPECT_TRUE(ReadWholeFile("/proc/self/status").startsWith("Name:"));
}
