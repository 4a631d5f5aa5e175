#pragma once
// A code list file held as its lines, for editing it in place: every line that no
// edit touches comes back byte for byte (comments, unknown keys, blank lines, the
// order of the other sections, the line breaks, the byte-order mark). Names and
// values are 8-bit strings in the code page, as TIniFile gives them, and a value is
// written so that TIniFile reads back exactly that value.
//
// A section's block is its header, the lines up to the next header, and the
// comment lines right above its header (a file's opening comments, before the first
// blank line, stay at the top). Moving or removing a section moves or removes its
// block. Names are matched as TIniFile matches them: without regard to ASCII case,
// the first of two sections or keys of one name counting.
#include <QByteArray>
#include <QList>
#include <QString>

class TCodeListFile {
public:
    // Throws EFileError.
    static TCodeListFile Read(const QString &path);
    static TCodeListFile FromBytes(const QByteArray &bytes);

    QByteArray Bytes() const;
    // Replaces path whole (temporary file, then rename); throws EFileError.
    void Write(const QString &path) const;

    // Section names as written, in file order.
    QList<QByteArray> Sections() const;
    bool HasSection(const QByteArray &section) const;
    // The value as TIniFile reads it; empty when the key or section is missing.
    QByteArray Value(const QByteArray &section, const char *key) const;
    // Sets the first key of that name, or adds it after the section's last key;
    // an empty value removes every key of that name. Line breaks in a value become
    // blanks, as a value is one line.
    void SetValue(const QByteArray &section, const char *key, const QByteArray &value);
    void RenameSection(const QByteArray &from, const QByteArray &to);
    // before: the index in Sections() of the section to go in front of; -1 the end.
    void AddSection(const QByteArray &name, int before = -1);
    void MoveSection(const QByteArray &name, int before);
    // The same for the section at index in Sections(), for names that repeat ("-").
    void MoveSectionAt(int index, int before);
    void RemoveSection(const QByteArray &name);

private:
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };
    struct Line {
        QByteArray raw; // the line in the file's encoding, without its break
        QString eol;    // "\r\n", "\n", "\r" or "" (a last line without a break)
    };
    struct Block {
        qsizetype begin = 0; // first line (its lead comments)
        qsizetype header = 0;
        qsizetype end = 0;   // one past its last line
    };

    QString text(qsizetype line) const;
    QString decode(const QByteArray &raw) const;
    QByteArray encode(const QString &s) const;
    QString newline() const;
    QList<Block> blocks() const;
    int sectionIndex(const QByteArray &name) const; // -1 when missing
    Block blockOf(const QByteArray &name) const;     // throws when missing
    void insertLines(qsizetype at, const QList<Line> &lines);

    Encoding encoding = Encoding::Ansi;
    QList<Line> lines;
};
