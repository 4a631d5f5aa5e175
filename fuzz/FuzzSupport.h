#pragma once
// Shared bits of the fuzz targets: a headless Qt application and a scratch file
// for the readers that take a path.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Creates the application object once (offscreen, so no display is needed).
void FuzzInitQt();

// A path in a private temporary folder; the file holds bytes after the call.
QString FuzzScratchFile(const QString &name, const QByteArray &bytes);

inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Input split at the first "\n--\n" (a marker a fuzzer finds quickly), so one
// input can carry two texts: a pattern and a subject, a template and a name.
void FuzzSplit(const QByteArray &in, QByteArray &first, QByteArray &second);
