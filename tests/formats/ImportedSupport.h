#pragma once
// Helpers of the .docx/.odt/.pdf reader tests.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "formats/ImportedDocument.h"
#include "formats/Zip.h"

// Every fixture in tests/data/formats reads as the .txt beside it.
inline void ExpectFixtures(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        const QString path = DataPath(QStringLiteral("formats/") + QLatin1String(name));
        const QString expected = QString::fromUtf8(ReadBytes(path + QStringLiteral(".txt")));
        ASSERT_FALSE(expected.isEmpty()) << name;
        EXPECT_EQ(ReadImportedDocument(path).text.toStdString(), expected.toStdString()) << name;
    }
}

// The message of the error reading the file gives, or "" when it reads.
inline QString ImportError(const QString &path)
{
    try {
        ReadImportedDocument(path);
    } catch (const EFileError &e) {
        return e.message();
    }
    return QString();
}

inline QString ImportError(const QByteArray &bytes, const QString &name)
{
    try {
        ImportedDocument(bytes, name);
    } catch (const EFileError &e) {
        return e.message();
    }
    return QString();
}

// A zip of the given entries.
inline QByteArray MakeZip(std::initializer_list<std::pair<const char *, QByteArray>> entries)
{
    TZipWriter w;
    for (const auto &[name, bytes] : entries)
        w.Add(QString::fromUtf8(name), bytes);
    return w.Bytes();
}

// Each file in tests/data/formats is refused with a message naming it and saying that.
inline void ExpectRefused(std::initializer_list<std::pair<const char *, const char *>> cases)
{
    for (const auto &[file, says] : cases) {
        const QString path = DataPath(QStringLiteral("formats/") + QLatin1String(file));
        const QString message = ImportError(path);
        EXPECT_TRUE(message.contains(path) && message.contains(QString::fromUtf8(says))) << file << ": " << message.toStdString();
    }
}
