/*
 * Gives the fuzz targets an application object and a scratch folder that are created once per
 * process and reused for later inputs, and cuts one input into two parts.
 */
#include "FuzzSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>

void FuzzInitQt()
{
    // Never destroyed: libFuzzer leaves through exit(), after which Qt can no
    // longer tear the application down safely.
    static QGuiApplication *app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv, so they must live as long as the application.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
}

QString FuzzScratchFile(const QString &name, const QByteArray &bytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

void FuzzSplit(const QByteArray &in, QByteArray &first, QByteArray &second)
{
    // Later markers stay in second: a, marker, b, marker, c gives a and then b, marker, c.
    const qsizetype at = in.indexOf("\n--\n");
    if (at < 0) {
        first = in;
        second.clear();
        return;
    }
    first = in.left(at);
    second = in.mid(at + 4);
}
