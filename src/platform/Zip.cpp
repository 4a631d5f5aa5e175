/*
 * Reads and builds zip archives in memory with libzip, reporting a failure to open, read or build
 * one as EFileError. The reader opens its archive once, over the bytes it holds, and finds entries
 * for Contains and Read through the same lookup. The writer only gathers entries until Bytes,
 * which builds a new archive in a memory buffer, closes it and then reads the buffer back.
 */
#include "platform/Zip.h"

#include <zip.h>

#include <memory>

#include "platform/Errors.h"

namespace {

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

TZipReader::TZipReader(const QByteArray &bytes, const QString &fileName) : data(bytes), fileName(fileName)
{
    ZipError error;
    zip_source_t *src = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error.e);
    if (src)
        archive = zip_open_from_source(src, ZIP_RDONLY, &error.e);
    // The archive takes over the source only when the open succeeds. After a failed open it has to
    // be freed here, because the destructor does not run for a constructor that throws.
    if (!archive) {
        if (src)
            zip_source_free(src);
        if (zip_error_code_zip(&error.e) == ZIP_ER_NOZIP)
            throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA project: it is not a zip archive").arg(fileName));
        throw EFileError(QStringLiteral("\"%1\" is not a REFI-QDA project: its zip archive cannot be read (%2)")
                             .arg(fileName, zipMessage(&error.e)));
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
    // An entry whose name libzip cannot give is left out, so the list can be shorter than the
    // entry count.
    for (zip_int64_t i = 0; i < n; ++i)
        if (const char *name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_GUESS))
            names << QString::fromUtf8(name);
    return names;
}

// Gives the entry's index in the archive, or a negative number when there is none.
long long TZipReader::locate(const QString &name) const
{
    return zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
}

bool TZipReader::Contains(const QString &name) const { return locate(name) >= 0; }

QByteArray TZipReader::Read(const QString &name) const
{
    const long long index = locate(name);
    if (index < 0)
        throw EFileError(QStringLiteral("\"%1\" holds no file \"%2\"").arg(fileName, name));
    zip_stat_t st;
    zip_stat_init(&st);
    // The standard's limit for one file inside a project.
    constexpr zip_uint64_t Limit = 2147483647u;
    // Checked before memory is taken for the entry: a size that is unknown or above 2147483647 is
    // refused, exactly 2147483647 passes.
    if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > Limit)
        throw EFileError(QStringLiteral("\"%1\": the size of \"%2\" cannot be read").arg(fileName, name));
    zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!f)
        throw EFileError(QStringLiteral("\"%1\": \"%2\" cannot be opened: %3")
                             .arg(fileName, name, QString::fromLocal8Bit(zip_strerror(archive))));
    QByteArray out(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, out.data(), st.size);
    const QString reason = QString::fromLocal8Bit(zip_file_strerror(f));
    zip_fclose(f);
    // A short read counts as a failure, so the uninitialized rest of out is never handed on. An
    // empty entry reads 0 of 0 bytes and gives an empty array.
    if (got < 0 || zip_uint64_t(got) != st.size)
        throw EFileError(QStringLiteral("\"%1\": \"%2\" cannot be read: %3").arg(fileName, name, reason));
    return out;
}

QByteArray TZipWriter::Bytes() const
{
    ZipError error;
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error.e);
    if (!buffer)
        throw EFileError(QStringLiteral("A zip archive cannot be made: %1").arg(zipMessage(&error.e)));
    // Closing the archive drops its reference to the buffer; without this second one the finished
    // bytes would be gone before they are read below.
    zip_source_keep(buffer);
    // Frees the buffer source however the function ends; the archive holds its own reference.
    std::unique_ptr<zip_source_t, void (*)(zip_source_t *)> hold(buffer, zip_source_free);
    zip_t *za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error.e);
    if (!za)
        throw EFileError(QStringLiteral("A zip archive cannot be made: %1").arg(zipMessage(&error.e)));
    for (const Entry &e : entries) {
        // libzip reads the bytes when the archive is closed; entries outlives that.
        zip_source_t *s = zip_source_buffer(za, e.bytes.constData(), zip_uint64_t(e.bytes.size()), 0);
        // On success the archive owns s; on failure it is still ours to free. A later entry with
        // the same name replaces the earlier one.
        if (!s || zip_file_add(za, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (s)
                zip_source_free(s);
            const QString reason = QString::fromLocal8Bit(zip_strerror(za));
            zip_discard(za);
            throw EFileError(QStringLiteral("\"%1\" cannot be added to the zip archive: %2").arg(e.name, reason));
        }
    }
    // A failed zip_close leaves the archive open, so it must still be discarded.
    if (zip_close(za) != 0) {
        const QString reason = QString::fromLocal8Bit(zip_strerror(za));
        zip_discard(za);
        throw EFileError(QStringLiteral("The zip archive cannot be made: %1").arg(reason));
    }
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The buffer holds the finished archive only after zip_close. A failed stat or open, or a
    // short read, ends at the throw below.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
        if (got >= 0 && zip_uint64_t(got) == st.size)
            return out;
    }
    throw EFileError(QStringLiteral("The zip archive cannot be made"));
}
