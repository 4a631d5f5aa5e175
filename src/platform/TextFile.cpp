#include "platform/TextFile.h"

#include <QFile>
#include <QSysInfo>
#include <QSaveFile>

#include "platform/CodePage.h"
#include "platform/Errors.h"

namespace {

QString utf16(const QByteArray &bytes, qsizetype from, bool bigEndian)
{
    // A dangling odd byte at the end is no code unit; it is dropped.
    const qsizetype units = (bytes.size() - from) / 2;
    QString s(units, Qt::Uninitialized);
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData()) + from;
    char16_t *out = reinterpret_cast<char16_t *>(s.data());
    for (qsizetype i = 0; i < units; ++i, p += 2)
        out[i] = bigEndian ? char16_t(p[0] << 8 | p[1]) : char16_t(p[1] << 8 | p[0]);
    return s;
}

template <typename Text>
Text cutAtNul(const Text &text)
{
    const qsizetype nul = text.indexOf(typename Text::value_type(0));
    return nul < 0 ? text : text.left(nul);
}

template <typename Text>
QList<Text> splitLines(const Text &whole)
{
    const Text text = cutAtNul(whole);
    QList<Text> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
    throw EFileError(QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), path, reason));
}

} // namespace

QString DecodeTextFile(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = utf16(bytes, 2, false);
    else if (bytes.startsWith("\xFE\xFF"))
        text = utf16(bytes, 2, true);
    else if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else
        return FromAnsi(cutAtNul(bytes));
    return cutAtNul(text);
}

QStringList SplitLines(const QString &text) { return splitLines(text); }

QList<QByteArray> SplitLines(const QByteArray &text) { return splitLines(text); }

QByteArray EncodeUnicodeLines(const QStringList &lines)
{
    qsizetype size = 2;
    for (const QString &line : lines)
        size += (line.size() + 2) * 2;
    QByteArray out;
    out.reserve(size);
    out.append("\xFF\xFE");
    for (const QString &line : lines) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            out.append(reinterpret_cast<const char *>(line.utf16()), line.size() * 2);
        } else {
            for (QChar c : line) {
                out.append(char(c.unicode() & 0xff));
                out.append(char(c.unicode() >> 8));
            }
        }
        out.append("\r\0\n\0", 4);
    }
    return out;
}

QByteArray EncodeAnsiLines(const QList<QByteArray> &lines)
{
    qsizetype size = 0;
    for (const QByteArray &line : lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const QByteArray &line : lines)
        out.append(line).append("\r\n");
    return out;
}

QString JoinLines(const QStringList &lines)
{
    QString out;
    for (const QString &line : lines)
        out.append(line).append(QLatin1String("\r\n"));
    return out;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail("Cannot open file", path, f.errorString());
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        fail("Cannot read file", path, f.errorString());
    return bytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail("Cannot create file", path, f.errorString());
    if (f.write(bytes) != bytes.size()) {
        const QString reason = f.errorString();
        f.cancelWriting();
        fail("Cannot write file", path, reason);
    }
    if (!f.commit())
        fail("Cannot write file", path, f.errorString());
}

void WriteWholeFile(const QString &path, const std::function<bool(QIODevice &)> &fill)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        fail("Cannot create file", path, f.errorString());
    if (!fill(f) || f.error() != QFileDevice::NoError) {
        const QString reason = f.errorString();
        f.cancelWriting();
        fail("Cannot write file", path, reason);
    }
    if (!f.commit())
        fail("Cannot write file", path, f.errorString());
}
