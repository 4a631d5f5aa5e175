/*
 * Reads and writes zip archives through libzip, turning its errors into exceptions that carry a
 * readable message. Both reader constructors set a byte budget from the archive's size and then
 * hand a libzip source to one shared open step. Reading an entry looks its name up, checks its
 * declared size against what is left of the budget, inflates it in pieces, then charges and caches
 * it. These const reads change the running total and the cache, so concurrent reads on one reader
 * need a lock outside. The writer builds the archive in a memory buffer and reads it back once
 * libzip has closed it.
 */
#include "formats/Zip.h"

#include <zip.h>

#include <QFile>

#include <algorithm>
#include <memory>

#include "platform/Errors.h"

namespace {

// The text is copied into the QString, so it outlives the zip_error_t that owns the original.
QString zipMessage(zip_error_t *error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

// Frees a zip_error_t however the scope ends.
struct ZipError {
    zip_error_t e;
    ZipError() { zip_error_init(&e); }
    ~ZipError() { zip_error_fini(&e); }
};

} // namespace

TZipReader::TZipReader(const QByteArray &bytes, const QString &fileName)
    : data(bytes), fileName(fileName), budget(budgetOf(bytes.size()))
{
    ZipError error;
    // The 0 tells libzip not to take over the bytes, so data has to stay unchanged until the
    // archive is discarded. The destructor body does that before members are destroyed.
    open(zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error.e), error.e);
}

TZipReader::TZipReader(const QString &path) : fileName(path)
{
    // Opened here first, so that a missing or unreadable file is told as any other.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()));
    budget = budgetOf(f.size());
    ZipError error;
    open(zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error.e), error.e);
}

// A very small archive is raised to MinBudget and a huge one is held at MaxBudget; between them
// the budget grows with the archive's size.
qint64 TZipReader::budgetOf(qint64 archiveSize) { return std::clamp(MaxRatio * archiveSize, MinBudget, MaxBudget); }

// Takes charge of src: on success the archive owns it, on failure it is freed here. That matters
// because a constructor that throws never reaches the destructor.
void TZipReader::open(zip_source_t *src, zip_error_t &error)
{
    if (src)
        archive = zip_open_from_source(src, ZIP_RDONLY, &error);
    if (!archive) {
        if (src)
            zip_source_free(src);
        if (zip_error_code_zip(&error) == ZIP_ER_NOZIP)
            throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA project: it is not a zip archive").arg(fileName));
        throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA project: its zip archive cannot be read (%2)")
                             .arg(fileName, zipMessage(&error)));
    }
}

TZipReader::~TZipReader()
{
    if (archive)
        zip_discard(archive);
}

QStringList TZipReader::Names() const
{
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    // Entries without a readable name are skipped, so a position in the list need not be the
    // entry's index in the archive.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

long long TZipReader::locate(const QString &name) const
{
    // Gives the entry's index, or a negative number when there is none. Case is ignored:
    // "Project.qde" also finds "project.qde".
    return zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

bool TZipReader::Contains(const QString &name) const { return locate(name) >= 0; }

void TZipReader::refuse(const QString &why) const
{
    throw EZipRefused(QStringLiteral("\"%1\" is refused as too large, a zip bomb: %2 (an archive may inflate to "
                                    "%3 times its own size, at least %4 MB and at most %5 MB)")
                         .arg(fileName, why, QString::number(MaxRatio), QString::number(MinBudget >> 20),
                              QString::number(MaxBudget >> 20)));
}

void TZipReader::fits(quint64 bytes, const QString &name) const
{
    // used never passes budget, because take checks here before adding; the difference therefore
    // cannot be negative and wrap to a huge unsigned number.
    if (bytes > quint64(budget - used))
        refuse(QStringLiteral("with \"%1\" (%2 bytes) what is read from it comes to more than %3 bytes")
                   .arg(name, QString::number(bytes), QString::number(budget)));
}

void TZipReader::take(qint64 bytes, const QString &name) const
{
    fits(quint64(bytes), name);
    used += bytes;
}

QByteArray TZipReader::Read(const QString &name) const
{
    const long long index = locate(name);
    if (index < 0)
        throw EFileError(QStringLiteral("\"%1\" holds no file \"%2\"").arg(fileName, name));
    // The cache is keyed by index, so spellings that differ in case share one copy. A repeat is
    // still charged: a 10 MB entry read twice uses 20 MB of the budget.
    if (const auto done = read.constFind(index); done != read.cend()) {
        take(done->size(), name);
        return *done;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw EFileError(QStringLiteral("\"%1\": the size of \"%2\" cannot be read").arg(fileName, name));
    // The declared size first, so that nothing is inflated of an entry too large.
    fits(st.size, name);
    // The cast cannot overflow, as fits has already refused sizes beyond the budget.
    const qint64 declared = qint64(st.size);
    zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!f)
        throw EFileError(QStringLiteral("\"%1\": \"%2\" cannot be opened: %3")
                             .arg(fileName, name, QString::fromLocal8Bit(zip_strerror(archive))));
    std::unique_ptr<zip_file_t, int (*)(zip_file_t *)> open(f, zip_fclose);
    // Inflated piece by piece, one byte past the declared size: a directory that
    // declares less than the entry holds is found before the memory is spent.
    QByteArray out;
    // At most 16 MB is reserved up front; a larger entry makes the array grow as its data really
    // arrives.
    out.reserve(qsizetype(std::min<qint64>(declared, qint64(1) << 24)));
    constexpr qint64 Piece = 1 << 16;
    for (;;) {
        // For 100000 declared bytes the requests are 65536, then 34465, of which 34464 arrive,
        // then 1, which returns 0 and ends the loop. An extra byte would make 100001 and be
        // refused. An empty entry asks for 1 byte, so want is never 0.
        const qint64 want = std::min<qint64>(Piece, declared + 1 - out.size());
        const qsizetype at = out.size();
        out.resize(at + qsizetype(want));
        const zip_int64_t got = zip_fread(f, out.data() + at, zip_uint64_t(want));
        if (got < 0)
            throw EFileError(QStringLiteral("\"%1\": \"%2\" cannot be read: %3")
                                 .arg(fileName, name, QString::fromLocal8Bit(zip_file_strerror(f))));
        out.resize(at + qsizetype(got));
        if (out.size() > declared)
            refuse(QStringLiteral("\"%1\" inflates to more than the %2 bytes its directory declares")
                       .arg(name, QString::number(declared)));
        if (got == 0)
            break;
    }
    if (out.size() != declared)
        throw EFileError(QStringLiteral("\"%1\": \"%2\" cannot be read: it holds %3 of the %4 bytes its "
                                        "directory declares")
                             .arg(fileName, name, QString::number(out.size()), QString::number(declared)));
    // Charged and cached only after a complete read, so a failed one leaves both the budget and
    // the cache as they were.
    take(out.size(), name);
    read.insert(index, out);
    return out;
}

QByteArray TZipWriter::Bytes() const
{
    ZipError error;
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error.e);
    if (!buffer)
        throw EFileError(QStringLiteral("A zip archive cannot be made: %1").arg(zipMessage(&error.e)));
    // Closing the archive drops its reference to the buffer; this second one keeps the finished
    // bytes readable afterwards.
    zip_source_keep(buffer);
    // Frees the buffer source however the function ends; the archive holds its own reference.
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> hold(buffer, zip_source_free);
    zip_t *za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error.e);
    if (!za)
        throw EFileError(QStringLiteral("A zip archive cannot be made: %1").arg(zipMessage(&error.e)));
    for (const Entry &e : entries) {
        // libzip reads the bytes when the archive is closed; entries outlives that.
        zip_source_t *s = zip_source_buffer(za, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        // A successful add hands s to the archive, so it is freed here only on failure. With
        // ZIP_FL_OVERWRITE a later entry of the same name replaces the earlier one.
        if (!s || zip_file_add(za, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (s)
                zip_source_free(s);
            // Copied before zip_discard, which frees the archive that holds the message.
            const QString reason = QString::fromLocal8Bit(zip_strerror(za));
            zip_discard(za);
            throw EFileError(QStringLiteral("\"%1\" cannot be added to the zip archive: %2").arg(e.name, reason));
        }
    }
    // The archive is actually written here, so errors in the entries' data can first show now. A
    // failed close leaves za open, hence the discard.
    if (zip_close(za) != 0) {
        const QString reason = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        throw EFileError(QStringLiteral("The zip archive cannot be made: %1").arg(reason));
    }
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The size is known only after the close. A failed or short read falls through to the throw,
    // so a partial archive is never returned.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
        if (got >= 0 && zip_uint64_t(got) == st.size)
            return out;
    }
    throw EFileError(QStringLiteral("The zip archive cannot be made"));
}
