#pragma once
#include <QString>

// The folder of the running executable, with a trailing "/". The fixed files
// (default.ico, result.tpl, result.htm, backup.tmp) live there.
QString ExeDir();
// Tests point the fixed files somewhere else; empty restores the real folder.
void SetExeDir(const QString &dir);
