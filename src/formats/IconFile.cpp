#include "formats/IconFile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

#include "platform/Errors.h"

namespace {

// No image of an icon (at most 256 pixels a side) comes near this; a directory that
// claims more is not an icon's.
constexpr quint32 MaxIconImageBytes = 16u << 20;

quint32 littleEndian(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

} // namespace

QIcon LoadIconFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    const EInvalidGraphic invalid(QStringLiteral("Icon image is not valid: \"%1\"").arg(path));
    // Only the header and the directory are read first, then the one image taken;
    // the rest of the file, however large, is never read.
    const QByteArray header = f.read(6);
    if (header.size() < 6 || littleEndian(header, 0, 2) != 0 || littleEndian(header, 2, 2) != 1)
        throw invalid;
    const int count = int(littleEndian(header, 4, 2));
    const QByteArray directory = f.read(16 * qint64(count));
    if (count == 0 || directory.size() < 16 * count)
        throw invalid;
    struct Entry {
        QByteArray dirEntry;
        quint32 bytes, offset;
        int score;
    };
    QList<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const QByteArray e = directory.mid(16 * i, 16);
        const quint32 bytes = littleEndian(e, 8, 4), offset = littleEndian(e, 12, 4);
        if (bytes == 0 || bytes > MaxIconImageBytes || qint64(offset) + bytes > f.size())
            continue;
        const int width = static_cast<unsigned char>(e[0]) ? static_cast<unsigned char>(e[0]) : 256;
        // The image closest to 16 by 16; at equal distance the larger one.
        entries.append({e, bytes, offset, std::abs(width - 16) * 2 + (width < 16 ? 1 : 0)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.score < b.score; });
    for (const Entry &e : entries) {
        if (!f.seek(e.offset))
            continue;
        const QByteArray image = f.read(e.bytes);
        if (image.size() != qsizetype(e.bytes))
            continue;
        // A one-image icon file of that image for the decoder.
        QByteArray one = header.left(4) + QByteArray("\1\0", 2) + e.dirEntry.left(12) + QByteArray("\x16\0\0\0", 4) + image;
        QBuffer buf(&one);
        QImageReader reader(&buf, "ico");
        QImage img = reader.read();
        if (img.isNull())
            continue;
        if (img.size() != QSize(16, 16))
            img = img.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QIcon(QPixmap::fromImage(img));
    }
    throw invalid;
}
