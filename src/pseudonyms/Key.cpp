/*
 * Converts a pseudonym key between its CSV form and a list of entries, and turns a key round.
 * Reading goes from the file's bytes through decoding and the attribute table parser to ParseKey,
 * which cleans the cells and drops repeats; writing goes through KeyBytes. Originals and
 * replacements are compared in one form, blanks simplified and case folded, both when repeats are
 * sought and when a key is reversed.
 */
#include "pseudonyms/Key.h"

#include <QHash>

#include "formats/TextFile.h"
#include "platform/Errors.h"
#include "stats/Csv.h"
#include "study/Attributes.h"

namespace {

// The formula guard of the CSV writer puts a ' before a cell that starts like a
// formula; reading our own file back takes it away again.
QString Unguarded(const QString &cell)
{
    // "'=x" becomes "=x", while "'tis" and a lone "'" stay as they are.
    if (cell.size() >= 2 && cell[0] == u'\'' && QStringLiteral("=+-@\t\r").contains(cell[1]))
        return cell.mid(1);
    return cell;
}

bool IsYes(const QString &s)
{
    const QString t = s.trimmed().toLower();
    return t == QStringLiteral("yes") || t == QStringLiteral("true") || t == QStringLiteral("1") || t == QStringLiteral("y");
}

} // namespace

QString NormalizedOriginal(const QString &original)
{
    return original.simplified();
}

TPseudonymKey ParseKey(const QString &text, const QString &fileName, QStringList *problems)
{
    // The table reader of the attributes takes any spreadsheet's CSV; its first
    // column is ours too.
    const TAttributeTable table = ParseAttributeTable(text, fileName);
    // Names leaves out the first column, so Names[i] heads cell i + 1 of a row. For
    // "original,inflected,replacement" replacement becomes 1 and is read from cell 2. Without such
    // headers the replacement is taken from the cell after the original, and no entry is
    // inflected.
    int replacement = 0, inflected = -1;
    for (int i = 0; i < table.Names.size(); ++i) {
        const QString n = table.Names[i].trimmed().toLower();
        if (n == QStringLiteral("replacement"))
            replacement = i;
        else if (n == QStringLiteral("inflected"))
            inflected = i;
    }
    TPseudonymKey key;
    QHash<QString, int> seen;
    for (const QStringList &row : table.Rows) {
        TPseudonym p;
        p.Original = NormalizedOriginal(Unguarded(row.value(0)));
        if (p.Original.isEmpty())
            continue;
        p.Replacement = Unguarded(row.value(replacement + 1));
        p.Inflected = inflected >= 0 && IsYes(row.value(inflected + 1));
        const QString folded = p.Original.toCaseFolded();
        // "Leeds" and "LEEDS" fold to the same text, so the second is dropped even when its
        // replacement differs.
        if (seen.contains(folded)) {
            if (problems)
                problems->append(QStringLiteral("\"%1\" is in the key twice; the first entry is used.").arg(p.Original));
            continue;
        }
        seen.insert(folded, int(key.size()));
        key.append(p);
    }
    return key;
}

TPseudonymKey ReadKey(const QString &path, QStringList *problems)
{
    const QByteArray bytes = ReadWholeFile(path);
    return ParseKey(DecodeTextFile(bytes), path, problems);
}

QByteArray KeyBytes(const TPseudonymKey &key)
{
    QString out;
    AppendCsvRow(out, {QStringLiteral("original"), QStringLiteral("replacement"), QStringLiteral("inflected")});
    // The words written for inflected must be ones that IsYes tells apart.
    for (const TPseudonym &p : key)
        AppendCsvRow(out, {p.Original, p.Replacement, p.Inflected ? QStringLiteral("yes") : QString()});
    return CsvBytes(out);
}

void WriteKey(const TPseudonymKey &key, const QString &path)
{
    WriteWholeFile(path, KeyBytes(key));
}

TPseudonymKey ReversedKey(const TPseudonymKey &key, QStringList *ambiguous)
{
    QHash<QString, QStringList> originals; // folded replacement -> originals
    // All entries are grouped first, since whether a replacement is shared is known only after the
    // whole key has been seen.
    for (const TPseudonym &p : key)
        originals[NormalizedOriginal(p.Replacement).toCaseFolded()].append(p.Original);
    TPseudonymKey back;
    for (const TPseudonym &p : key) {
        const QString r = NormalizedOriginal(p.Replacement);
        if (r.isEmpty())
            continue;
        const QStringList &of = originals[r.toCaseFolded()];
        // If Leeds and York both became [City A], neither is put into the reversed key. The
        // message is added only at Leeds, the first of the group, so that it appears once.
        if (of.size() > 1) {
            if (ambiguous && of.first() == p.Original)
                ambiguous->append(QStringLiteral("\"%1\" stands for %2").arg(r, QStringLiteral("\"") + of.join(u"\", \"") + QStringLiteral("\"")));
            continue;
        }
        back.append({r, p.Original, p.Inflected});
    }
    return back;
}
