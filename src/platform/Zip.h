#pragma once
// Zip archives in memory, through libzip: a project or document file is read whole and written
// whole (the file itself is replaced safely by WriteWholeFile).
#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads the entries of a project's zip archive held in bytes. Errors throw EFileError naming
// fileName, the file the bytes came from.
class TZipReader {
public:
    TZipReader(const QByteArray &bytes, const QString &fileName);
    ~TZipReader();
    TZipReader(const TZipReader &) = delete;
    TZipReader &operator=(const TZipReader &) = delete;

    QStringList Names() const;
    // The entry of that name, letters compared without regard to case; false when none.
    bool Contains(const QString &name) const;
    // The entry's bytes; throws when it is missing or cannot be read.
    QByteArray Read(const QString &name) const;

private:
    long long locate(const QString &name) const;
    QByteArray data; // libzip reads from it while the archive is open
    QString fileName;
    struct zip *archive = nullptr;
};

// Collects entries and gives the archive's bytes.
class TZipWriter {
public:
    void Add(const QString &name, const QByteArray &bytes) { entries.append({name, bytes}); }
    QByteArray Bytes() const;

private:
    struct Entry {
        QString name;
        QByteArray bytes;
    };
    QList<Entry> entries;
};
