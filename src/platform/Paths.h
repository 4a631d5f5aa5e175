#pragma once
#include <QString>

// The folder of the running executable, with a trailing "/". The fixed files
// (default.ico, result.tpl, result.htm, backup.tmp) live there.
QString ExeDir();
// Tests point the fixed files somewhere else; empty restores the real folder.
void SetExeDir(const QString &dir);

// Where a fixed file the program reads (default.ico, result.tpl) is found.
QString FixedFile(const QString &name);
// Where a file the program writes of its own accord (backup.tmp, result.htm,
// result.csv) goes.
QString OutputFile(const QString &name);
// The folder the first Open File and Code List dialogs start in.
QString StartDir();
