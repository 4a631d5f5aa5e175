#pragma once
// A code list's INI reader, behaving like the Windows profile reader: sections in
// file order, key names without regard to case, values trimmed, ";" comment lines,
// one pair of matching quotes around a value removed, the profile reader's buffer
// limits. A UTF-8 or UTF-16 file (by its mark) is converted to the 8-bit code page;
// any other file is taken as 8-bit text. All names and values are 8-bit strings.
//
// Details of the syntax: a line whose first non-blank character is "[" and that
// holds a "]" opens a section named by the text between "[" and the last "]", as
// written; blank lines, lines before the first section and lines with an empty key
// name are skipped; blanks around key names are dropped; a line without "=" is a
// key without a value (ReadString gives def). Section and key names are matched
// without regard to ASCII letter case; for a name that occurs twice the first
// counts. A value is cut to whole characters.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);
    ~TIniFile();
    const QString &FileName() const { return fileName; }

    // Section names, in file order (as much as fits in 16384 bytes).
    QList<QByteArray> ReadSections() const;
    // Key names of one section, in file order (as much as fits in 16384 bytes).
    QList<QByteArray> ReadSection(const QByteArray &section) const;
    // Value of key in section, cut to 2047 bytes; def when missing.
    QByteArray ReadString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const;

    // Each call reads the file afresh, except while a Batch lives: then the file is
    // read once, at the first call, and the calls answer from that reading.
    class Batch {
    public:
        explicit Batch(const TIniFile &ini);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        const TIniFile &ini;
    };

private:
    struct Parse;
    std::shared_ptr<const Parse> parse() const;

    QString fileName;
    mutable std::shared_ptr<const Parse> held;
    mutable int batches = 0;
};
