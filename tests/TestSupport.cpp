#include "TestSupport.h"

#include <QFile>

#include "platform/Paths.h"

QString DataPath(const QString &name) { return QStringLiteral(VELMORA_TEST_DATA "/") + name; }

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

ScratchDir::ScratchDir() { SetExeDir(dir.path()); }
ScratchDir::~ScratchDir() { SetExeDir(QString()); }

QString ScratchDir::path(const QString &name) const
{
    return name.isEmpty() ? dir.path() + '/' : dir.path() + '/' + name;
}
