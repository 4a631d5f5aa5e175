#pragma once
// Shared by the exchange tests: the schema folder, zip files made on the spot and
// the message of a failing call.
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "formats/Zip.h"

inline QString SchemaPath(const char *name) { return QStringLiteral(VELMORA_SOURCE_DIR "/tests/exchange/data/") + name; }

inline QByteArray ZipBytes(const QList<QPair<QString, QByteArray>> &entries)
{
    TZipWriter w;
    for (const auto &[n, b] : entries)
        w.Add(n, b);
    return w.Bytes();
}

// The message of the EFileError f throws, or "no error".
inline QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const EFileError &e) {
        return e.message();
    }
    return "no error";
}
