#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

namespace {

// The program's folder (a scratch folder) and the user's data folder inside it,
// with the program's folder writable or not as the test says.
struct Places {
    explicit Places(bool writable)
    {
        SetUserDataDir(dir.path("user/data"));
        SetDocumentsDir(dir.path("user/Documents"));
        SetWritableDirCheck([writable](const QString &) { return writable; });
    }
    ~Places()
    {
        SetUserDataDir(QString());
        SetDocumentsDir(QString());
        SetWritableDirCheck({});
    }
    ScratchDir dir;
};

} // namespace

TEST(Paths, ScratchDirStandsInForTheExecutablesFolder)
{
    QString real = ExeDir();
    {
        ScratchDir dir;
        EXPECT_EQ(ExeDir(), dir.path());
    }
    EXPECT_EQ(ExeDir(), real);
}

TEST(Strings, TrimRemovesControlCharactersAndBlanks)
{
    EXPECT_EQ(TrimText(QString("\t a b\r\n")), QString("a b"));
    EXPECT_EQ(TrimText(QByteArray("\x01x\x20")), QByteArray("x"));
    EXPECT_TRUE(IsBlank(QString(" \r\n\t")));
    EXPECT_FALSE(IsBlank(QString(" \u3000")));
}

TEST(Paths, ReadOnlyProgramFolderSendsWrittenFilesToTheUsersDataFolder)
{
    for (const bool writable : {true, false}) {
        Places places(writable);
        const QString exe = places.dir.path();
        const QString data = places.dir.path("user/data/");
        for (const char *name : {"backup.tmp", "result.htm", "result.csv"})
            EXPECT_EQ(OutputFile(QLatin1String(name)), (writable ? exe : data) + QLatin1String(name)) << writable;
        // The fallback folder is made when it is first needed.
        EXPECT_EQ(QFileInfo(data).isDir(), !writable);
        if (writable)
            EXPECT_EQ(StartDir(), exe);
        else
            EXPECT_NE(StartDir(), exe);
    }
}

// Two windows of the program at once: the second keeps a backup of its own while
// the first runs; this run then keeps its file.
TEST(Paths, AnotherRunningProgramsBackupIsNotWrittenOver)
{
    Places places(true);
    SetExeDir(places.dir.path());
    const QString first = OutputFile(QStringLiteral("backup.tmp"));
    ASSERT_EQ(first, places.dir.path("backup.tmp"));
    {
        QLockFile other(BackupLockFile(first));
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_EQ(OwnBackupFile(), places.dir.path("backup (2).tmp"));
    }
    EXPECT_EQ(OwnBackupFile(), places.dir.path("backup (2).tmp"));
    // In another folder, nothing is kept by another program: backup.tmp.
    Places elsewhere(true);
    SetExeDir(elsewhere.dir.path());
    EXPECT_EQ(OwnBackupFile(), elsewhere.dir.path("backup.tmp"));
    SetExeDir(QString());
}

TEST(Paths, FixedFilesAreReadFromTheUsersDataFolderFirst)
{
    Places places(false);
    WriteBytes(places.dir.path("result.tpl"), "beside");
    WriteBytes(places.dir.path("default.ico"), "beside");
    QDir().mkpath(places.dir.path("user/data"));
    WriteBytes(places.dir.path("user/data/result.tpl"), "own");
    QDir().mkpath(places.dir.path("user/data/default.ico")); // a folder is no file
    EXPECT_EQ(FixedFile("result.tpl"), places.dir.path("user/data/result.tpl"));
    EXPECT_EQ(FixedFile("default.ico"), places.dir.path("default.ico"));
    EXPECT_EQ(FixedFile("missing.tpl"), places.dir.path("missing.tpl"));
}

// The real check: it creates a file, so it holds for root too, who may write
// where the permissions say no.
TEST(Paths, WritableMeansAFileCanBeCreated)
{
    ScratchDir dir;
    EXPECT_TRUE(IsWritableDir(dir.path()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    EXPECT_FALSE(IsWritableDir(dir.path("missing")));
    WriteBytes(dir.path("file"), "x");
    EXPECT_FALSE(IsWritableDir(dir.path("file")));
    EXPECT_FALSE(IsWritableDir("/proc/"));
    QDir().mkpath(dir.path("locked"));
    QFile::setPermissions(dir.path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() != 0) {
        EXPECT_FALSE(IsWritableDir(dir.path("locked")));
    }
    QFile::setPermissions(dir.path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Installed, the program's folder holds the samples but cannot be written: the
// dialogs start in a folder of the user's own that holds copies of them.
TEST(Paths, ReadOnlyProgramFolderStartsInTheUsersFolderWithTheSamples)
{
    Places places(false);
    for (const QString &name : SampleFiles())
        WriteBytes(places.dir.path(name), "sample " + name.toUtf8());
    const QString own = places.dir.path("user/Documents/Velmora/");
    EXPECT_EQ(StartDir(), own);
    for (const QString &name : SampleFiles())
        EXPECT_EQ(ReadBytes(own + name), "sample " + name.toUtf8());
    // Copied once: a sample the user deleted or changed stays so.
    QFile::remove(own + "interview.txt");
    WriteBytes(own + "codelist.ini", "mine");
    EXPECT_EQ(StartDir(), own);
    EXPECT_FALSE(QFile::exists(own + "interview.txt"));
    EXPECT_EQ(ReadBytes(own + "codelist.ini"), "mine");
}

TEST(Paths, StartFolderFallsBackWhenTheUsersFolderCannotBeMade)
{
    Places places(false);
    QDir().mkpath(places.dir.path("user"));
    WriteBytes(places.dir.path("user/Documents"), "a file, not a folder");
    EXPECT_EQ(StartDir(), QDir::homePath() + '/');
}

TEST(Paths, SaveStartsBesideTheDocumentOnlyWhereItCanBeWritten)
{
    Places places(true);
    const QString locked = places.dir.path("locked/");
    SetWritableDirCheck([&](const QString &d) { return d != locked && d != places.dir.path(); });
    QDir().mkpath(locked);
    const QString own = places.dir.path("user/Documents/Velmora/");
    struct {
        QString document, folder;
    } cases[] = {
        {places.dir.path("user/notes.txt"), places.dir.path("user/")},
        {locked + "interview.txt", own}, // the installed sample
        {QString(), own},                // never saved
    };
    for (const auto &c : cases)
        EXPECT_EQ(SaveDir(c.document), c.folder) << c.document.toStdString();
}
