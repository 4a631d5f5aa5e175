#pragma once
// A pseudonymisation key: which words of the documents are replaced by what. It is
// kept apart from the documents, as a UTF-8 CSV file with a header row and these
// columns (a spreadsheet opens and saves it as it is):
//
//     original,replacement,inflected
//     Maria Lopez,[P1],yes
//     Leeds,[City A],
//
// original     the word or words as they stand in the text; any case of it is found
//              (Maria, MARIA, maria), whole words only, a space standing for any run
//              of blanks and line breaks
// replacement  what takes its place; kept in the case the text had where that was
//              all capitals or all small letters
// inflected    "yes": the forms with a trailing s, 's or ’s are found too and keep it
//
// Columns after these are kept by nobody: the program writes the three it reads.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TPseudonym {
    QString Original;
    QString Replacement;
    bool Inflected = false;
    bool operator==(const TPseudonym &) const = default;
};
using TPseudonymKey = QList<TPseudonym>;

// The original as it is matched: trimmed, every run of blanks one space.
QString NormalizedOriginal(const QString &original);

// Reads a key's text (comma, semicolon or tab separated, quoted fields as
// spreadsheets write them). The original column is the first, and a header row
// names it. Throws EFileError naming fileName and the line for a faulty table.
// Rows without an original are left out; problems gets a line for each entry that
// repeats an earlier original (in any case), which is left out too.
TPseudonymKey ParseKey(const QString &text, const QString &fileName = QString(), QStringList *problems = nullptr);
TPseudonymKey ReadKey(const QString &path, QStringList *problems = nullptr);
// UTF-8 with a byte-order mark, the header row, a row per entry, CR LF.
QByteArray KeyBytes(const TPseudonymKey &key);
// Writes KeyBytes safely (a temporary renamed over path); throws EFileError.
void WriteKey(const TPseudonymKey &key, const QString &path);

// The key applied backwards: each replacement back to its original. A replacement
// that two entries share cannot say which original it stood for: it is left out
// and named in ambiguous (with the originals it stood for).
TPseudonymKey ReversedKey(const TPseudonymKey &key, QStringList *ambiguous = nullptr);
