#include "platform/Paths.h"

#include <QCoreApplication>

static QString exeDirOverride;

QString ExeDir()
{
    QString dir = exeDirOverride.isEmpty() ? QCoreApplication::applicationDirPath() : exeDirOverride;
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}

void SetExeDir(const QString &dir) { exeDirOverride = dir; }

QString FixedFile(const QString &name) { return ExeDir() + name; }

QString OutputFile(const QString &name) { return ExeDir() + name; }

QString StartDir() { return ExeDir(); }
