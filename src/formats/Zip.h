#pragma once
// Zip archives through libzip: read from bytes or from a file entry by entry, written whole
// (the file itself is replaced safely by WriteWholeFile).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Reads the entries of a zip archive held in bytes or in a file. Errors throw EFileError
// naming fileName, the file the bytes came from.
//
// A small archive can inflate to gigabytes (a zip bomb), and its directory may declare
// sizes that are not true. So all reads from one archive together may give at most
// Budget() bytes: MaxRatio times the archive's size, at least MinBudget, never more than
// MaxBudget. An entry read again counts again (a project whose sources all name one
// file would otherwise become many copies of it) but is inflated only once.
class TZipReader {
public:
    static constexpr qint64 MaxRatio = 100;
    static constexpr qint64 MinBudget = qint64(1) << 20;   // 1 MiB
    static constexpr qint64 MaxBudget = qint64(256) << 20; // 256 MiB

    TZipReader(const QByteArray &bytes, const QString &fileName);
    // The archive in a file, read from it entry by entry: an archive of large media
    // whose text alone is wanted never has to be held whole.
    explicit TZipReader(const QString &path);
    ~TZipReader();
    TZipReader(const TZipReader &) = delete;
    TZipReader &operator=(const TZipReader &) = delete;

    QStringList Names() const;
    // The entry of that name, letters compared without regard to case; false when none.
    bool Contains(const QString &name) const;
    // The entry's bytes; throws when it is missing or cannot be read, and refuses the
    // archive when its declared or its inflated size would pass the budget, or when it
    // inflates to more than its directory declares.
    QByteArray Read(const QString &name) const;
    qint64 Budget() const { return budget; }
    // What the reads so far took of the budget.
    qint64 Used() const { return used; }

private:
    static qint64 budgetOf(qint64 archiveSize);
    void open(struct zip_source *src, struct zip_error &error);
    long long locate(const QString &name) const;
    void fits(quint64 bytes, const QString &name) const;
    void take(qint64 bytes, const QString &name) const;
    [[noreturn]] void refuse(const QString &why) const;
    QByteArray data; // libzip reads from it while the archive is open
    QString fileName;
    struct zip *archive = nullptr;
    qint64 budget = 0;
    mutable qint64 used = 0;
    mutable QHash<long long, QByteArray> read; // entries inflated so far, by index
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
