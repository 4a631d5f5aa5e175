#pragma once
// A code list's INI reader, behaving like the Windows profile reader: sections in
// file order, key names without regard to case, values trimmed, ";" comment lines,
// one pair of matching quotes around a value removed, the profile reader's buffer
// limits. A UTF-8 or UTF-16 file (by its mark) is converted to the 8-bit code page;
// any other file is taken as 8-bit text. All names and values are 8-bit strings.
#include <QByteArray>
#include <QList>
#include <QString>

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    const QString &FileName() const { return fileName; }

    // Section names, in file order (as much as fits in 16384 bytes).
    QList<QByteArray> ReadSections() const;
    // Key names of one section, in file order (as much as fits in 16384 bytes).
    QList<QByteArray> ReadSection(const QByteArray &section) const;
    // Value of key in section, cut to 2047 bytes; def when missing.
    QByteArray ReadString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const;

private:
    QString fileName;
};
