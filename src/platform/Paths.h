#pragma once
#include <QString>
#include <QStringList>
#include <functional>

// The folder of the running executable, with a trailing "/". The fixed files
// (default.ico, result.tpl) are installed there.
QString ExeDir();
// Tests point the fixed files somewhere else; empty restores the real folder.
void SetExeDir(const QString &dir);

// The user's own data folder (QStandardPaths::AppDataLocation), with a trailing
// "/"; not created here. Tests point it somewhere else; empty restores it.
QString UserDataDir();
void SetUserDataDir(const QString &dir);

// Whether files can be created in a folder. The real check creates and removes a
// probe file, so it also holds for root and read-only mounts; tests replace it
// (empty restores it).
bool IsWritableDir(const QString &dir);
void SetWritableDirCheck(std::function<bool(const QString &)> check);

// Where a fixed file the program reads (default.ico, result.tpl) is found: the
// user's data folder when it holds the file, otherwise beside the executable.
QString FixedFile(const QString &name);
// Where a file the program writes of its own accord (backup.tmp, result.htm,
// result.csv) goes: beside the executable while that folder can be written,
// otherwise the user's data folder, created when needed.
QString OutputFile(const QString &name);
// The backup file of this run of the program: backup.tmp where OutputFile puts it,
// or, while another running program keeps that one, "backup (2).tmp" and so on,
// so that two windows never write over each other's backup.
QString OwnBackupFile();
// The lock a running program holds on a backup file it keeps (in the temporary
// folder, so that the backup's own folder holds only backups).
QString BackupLockFile(const QString &backup);
// The user's documents folder (QStandardPaths::DocumentsLocation), with a
// trailing "/"; not created here. Tests point it somewhere else; empty restores it.
QString DocumentsDir();
void SetDocumentsDir(const QString &dir);

// The samples that lie beside the executable (interview.txt, codelist.ini).
QStringList SampleFiles();
// The folder the first Open File and Code List dialogs start in: the program's
// folder while it can be written and is not hidden (a build folder); otherwise
// the user's own folder for the program, DocumentsDir() + "Velmora/", which is made
// on first use with copies of the samples, so they are found there and can be
// saved beside. When that folder cannot be made: the documents folder, else home.
QString StartDir();
// The folder Save starts in for the document at documentPath (empty: never
// saved): the document's folder when files can be created there, else StartDir().
QString SaveDir(const QString &documentPath);
// path when no file is there, else the first of "name (2).ext", "name (3).ext" ...
// beside it that is free: a name the program proposes never replaces a file.
QString FreeFileName(const QString &path);
