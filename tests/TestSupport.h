#pragma once
// Small helpers shared by the tests.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Path of a fixture in tests/data.
QString DataPath(const QString &name);
QByteArray ReadBytes(const QString &path);
void WriteBytes(const QString &path, const QByteArray &bytes);

// A fresh folder that also serves as the executable's folder while it lives,
// so the fixed files (default.ico, result.tpl, backup.tmp ...) go there.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    QString path(const QString &name = QString()) const;

private:
    QTemporaryDir dir;
};
