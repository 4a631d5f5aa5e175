/*
 * Settles which folder or file each job of the program uses: fixed files, its own output, the
 * dialogs' start and the backup. The folder functions return paths ending in "/", so a file name
 * can be put straight behind them. Each base folder comes from Qt unless its override is set, and
 * the functions that choose between folders build on these bases and on IsWritableDir, so an
 * override reaches them too. Writability is asked anew on each call; besides the overrides, only
 * OwnBackupFile keeps state, the lock on its file.
 */
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>

namespace {

QString exeDirOverride;
QString userDataOverride;
QString documentsOverride;
std::function<bool(const QString &)> writableOverride;

QString withSlash(QString dir)
{
    // An empty dir comes out as "/", which StartDir relies on to notice that no documents folder
    // is known.
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

bool realWritable(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    // The probe goes into dir itself under a unique name, and QTemporaryFile removes it again when
    // probe goes out of scope on return.
    QTemporaryFile probe(withSlash(dir) + QStringLiteral(".velmora-probe-XXXXXX"));
    return probe.open();
}

// A folder the file dialogs hide, below the home folder (~/.local/lib/velmora).
bool inHiddenFolder(const QString &dir)
{
    const QString home = withSlash(QDir::homePath());
    const QString path = QDir::cleanPath(dir);
    // home ends in "/", so /home/me2 does not pass for a folder below /home/me. For
    // /home/me/.local/lib the parts are .local and lib, and the first makes the answer true.
    if (!path.startsWith(home))
        return false;
    const QStringList parts = path.mid(home.size()).split('/', Qt::SkipEmptyParts);
    return std::any_of(parts.begin(), parts.end(), [](const QString &p) { return p.startsWith('.'); });
}

} // namespace

QString ExeDir()
{
    return withSlash(exeDirOverride.isEmpty() ? QCoreApplication::applicationDirPath() : exeDirOverride);
}

void SetExeDir(const QString &dir) { exeDirOverride = dir; }

QString UserDataDir()
{
    return withSlash(userDataOverride.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                         : userDataOverride);
}

void SetUserDataDir(const QString &dir) { userDataOverride = dir; }

bool IsWritableDir(const QString &dir) { return writableOverride ? writableOverride(dir) : realWritable(dir); }

void SetWritableDirCheck(std::function<bool(const QString &)> check) { writableOverride = std::move(check); }

QString FixedFile(const QString &name)
{
    const QString own = UserDataDir() + name;
    return QFileInfo(own).isFile() ? own : ExeDir() + name;
}

QString OutputFile(const QString &name)
{
    const QString exe = ExeDir();
    if (IsWritableDir(exe))
        return exe + name;
    const QString data = UserDataDir();
    QDir().mkpath(data);
    return data + name;
}

QString DocumentsDir()
{
    return withSlash(documentsOverride.isEmpty()
                         ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                         : documentsOverride);
}

void SetDocumentsDir(const QString &dir) { documentsOverride = dir; }

QStringList SampleFiles() { return {QStringLiteral("interview.txt"), QStringLiteral("codelist.ini")}; }

QString StartDir()
{
    const QString exe = ExeDir();
    if (IsWritableDir(exe) && !inHiddenFolder(exe))
        return exe;
    const QString docs = DocumentsDir();
    if (docs == QLatin1String("/"))
        return withSlash(QDir::homePath()); // no documents folder known, and never "/Velmora"
    const QString own = docs + QStringLiteral("Velmora/");
    // This look has to come before mkpath, which also succeeds for a folder that exists: past this
    // point the folder is new, and only then are samples copied.
    if (QFileInfo(own).isDir())
        return own;
    if (QDir().mkpath(own)) {
        // Only when the folder is new: samples the user deleted stay deleted.
        // The copies keep the source's permissions; they are the user's to change.
        for (const QString &name : SampleFiles())
            if (QFile::copy(exe + name, own + name))
                QFile::setPermissions(own + name, QFile::permissions(own + name) | QFile::WriteOwner);
        return own;
    }
    return withSlash(QFileInfo(docs).isDir() ? docs : QDir::homePath());
}

QString SaveDir(const QString &documentPath)
{
    if (!documentPath.isEmpty()) {
        const QString folder = withSlash(QFileInfo(documentPath).absolutePath());
        if (IsWritableDir(folder))
            return folder;
    }
    return StartDir();
}

QString FreeFileName(const QString &path)
{
    // A link that points nowhere is a file in the way too: writing would follow it.
    const auto taken = [](const QString &p) { return QFileInfo::exists(p) || QFileInfo(p).isSymLink(); };
    if (!taken(path))
        return path;
    const QFileInfo info(path);
    // Only the last extension counts: "notes.old.txt" splits into "notes.old" and ".txt", so the
    // first name tried is "notes.old (2).txt".
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    const QString base = info.dir().filePath(info.completeBaseName());
    for (int n = 2;; ++n)
        if (const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix); !taken(candidate))
            return candidate;
}

QString BackupLockFile(const QString &backup)
{
    // The key depends on the absolute path alone, so programs started in different folders arrive
    // at the same lock for the same backup. Hashing also leaves no "/" in it, fit for a file name.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(backup).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(16);
    return QDir(QDir::tempPath()).filePath(QStringLiteral("velmora-backup-%1.lock").arg(QString::fromLatin1(key)));
}

QString OwnBackupFile()
{
    static QString keptFor, kept;
    static std::unique_ptr<QLockFile> lock;
    const QString first = OutputFile(QStringLiteral("backup.tmp"));
    // The lock is reused while the first choice stays the same. When OutputFile moves to another
    // folder, the old lock is let go and the search starts over there.
    if (lock && keptFor == first)
        return kept;
    lock.reset();
    for (int n = 1; n <= 9; ++n) {
        const QString path =
            n == 1 ? first : QFileInfo(first).dir().filePath(QStringLiteral("backup (%1).tmp").arg(n));
        auto mine = std::make_unique<QLockFile>(BackupLockFile(path));
        // Held as long as the program runs; one left by a program that ended is taken over.
        mine->setStaleLockTime(0);
        if (mine->tryLock(0)) {
            lock = std::move(mine);
            keptFor = first;
            kept = path;
            return kept;
        }
    }
    // lock is still null here, so the next call searches again and can pick up a number freed
    // meanwhile.
    return first; // nine windows at once: the first file is shared
}
