/*
 * Turns the text of a table into rows of cells, matches those rows to a study's documents by file
 * name, and sums the study's segment counts per attribute value. A file is decoded and then parsed
 * as plain text, and the parsed table is copied into the study in document order. The counting
 * reads only the study, so the attributes must be attached and the codes counted before it runs.
 * What links the steps is position: an attribute's index, and a document's index, mean the same in
 * each list.
 */
#include "study/Attributes.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include "platform/Errors.h"
#include "formats/TextFile.h"

namespace {

// The table's name in a message: the file, or nothing for a text read elsewhere.
QString tableName(const QString &source)
{
    return source.isEmpty() ? QStringLiteral("The attributes table")
                            : QStringLiteral("The attributes table \"%1\"").arg(source);
}

[[noreturn]] void unreadable(const QString &source, qsizetype line, const QString &why)
{
    throw EFileError(QStringLiteral("%1 cannot be read at line %2: %3").arg(tableName(source)).arg(line).arg(why));
}

// Of commas, semicolons and tabs the one the header holds most of outside quotes
// (a semicolon table's header may quote a name with a comma); commas when as many.
QChar separatorOf(QStringView text)
{
    // The header "Name, first";Site;Group scores no comma and two semicolons, so the semicolon
    // wins. A doubled quote flips the state twice and so changes nothing.
    int counts[3] = {0, 0, 0};
    const QChar candidates[3] = {u',', u';', u'\t'};
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\r' || c == u'\n'))
            break;
        else if (!quoted)
            for (int k = 0; k < 3; ++k)
                counts[k] += c == candidates[k];
    }
    int best = 0;
    // Only a strictly higher count replaces the best, so the order of the candidates settles a
    // tie.
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best])
            best = k;
    return candidates[best];
}

// A path in the first column names its file, written here or on Windows.
QString fileNamePart(const QString &cell)
{
    // Where neither slash occurs both searches give -1, and the cut at 0 keeps the whole cell. In
    // C:\data\a.txt the last backslash is at 7, so a.txt remains.
    return cell.mid(std::max(cell.lastIndexOf(u'/'), cell.lastIndexOf(u'\\')) + 1);
}

} // namespace

TAttributeTable ParseAttributeTable(const QString &source, const QString &fileName)
{
    // A mark inside the text (tables joined into one file, a pasted cell) is no
    // part of any value.
    QString text = source;
    // This comes before the parsing because a mark ahead of an opening quote would make the field
    // non-empty, and the quote would then be read as an ordinary character.
    text.remove(QChar(0xFEFF));
    const QChar sep = separatorOf(text);
    struct Row {
        qsizetype line;
        QStringList cells;
    };
    QList<Row> rows;
    QStringList row;
    QString field;
    // The flag any tells that the current field has begun even if it is still empty, as after "".
    // rowLine is where the current row began, which differs from line once a quoted value spans
    // lines.
    qsizetype line = 1, rowLine = 1, quoteLine = 0;
    bool quoted = false, any = false;
    const auto endField = [&] {
        row.append(field);
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool crlf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
        // Counted before the quote handling, so breaks inside a quoted value count too. CR LF
        // counts once, at its LF.
        if (c == u'\n' || (c == u'\r' && !crlf))
            ++line;
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"' && field.isEmpty() && !any) {
            // A quote opens a value only at the very start of a field; in 5" it stays a character.
            // As any remains set after the closing quote, "a"b reads as ab.
            quoted = any = true;
            quoteLine = line;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (crlf)
                continue; // the LF ends the row
            endField();
            rows.append({rowLine, row});
            row.clear();
            rowLine = line;
        } else {
            field += c;
            any = true;
        }
    }
    // A spreadsheet closes every quote: the rest of the file would be one value.
    if (quoted)
        unreadable(fileName, quoteLine, QStringLiteral("a quoted value that begins there is never closed"));
    // The last row may lack a line break. A non-empty row catches a trailing separator and any
    // catches a final "", while a text ending in a line break adds no extra row.
    if (!field.isEmpty() || !row.isEmpty() || any) {
        endField();
        rows.append({rowLine, row});
    }
    TAttributeTable table;
    if (rows.isEmpty())
        return table;
    for (qsizetype k = 1; k < rows[0].cells.size(); ++k)
        table.Names.append(rows[0].cells[k].trimmed());
    // Only empty names at the end go; one in the middle stays, so that names and cells keep the
    // same positions.
    while (!table.Names.isEmpty() && table.Names.back().isEmpty())
        table.Names.removeLast();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QStringList cells = rows[r].cells;
        for (QString &cell : cells)
            cell = cell.trimmed();
        if (cells.join(QString()).isEmpty())
            continue; // an empty row
        // Empty cells past the header are a spreadsheet's; a value there has no name.
        for (qsizetype k = table.Names.size() + 1; k < cells.size(); ++k)
            if (!cells[k].isEmpty())
                unreadable(fileName, rows[r].line,
                           QStringLiteral("\"%1\" is in column %2, which the header does not name")
                               .arg(cells[k])
                               .arg(k + 1));
        // Short rows are padded and surplus empty cells cut, so each row holds the file name plus
        // exactly one cell per name. Later code indexes the cells without checking.
        cells.resize(table.Names.size() + 1);
        table.Rows.append(cells);
    }
    return table;
}

TAttributeTable ReadAttributeTable(const QString &path)
{
    TTextFileInfo info;
    const QString text = DecodeTextFile(ReadWholeFile(path), info);
    // The text stops at a NUL, and with it everything after: no table holds one.
    if (info.nulLine > 0)
        unreadable(path, info.nulLine, QStringLiteral("it holds a NUL byte, so it is not a table as spreadsheets "
                                                      "write it"));
    const TAttributeTable table = ParseAttributeTable(text, path);
    // The parser accepts a text with no names, such as an empty one or a header of one column, so
    // the refusal is made here. A header without rows below it passes.
    if (table.Names.isEmpty())
        throw EFileError(QStringLiteral("The attributes table \"%1\" holds no attributes: its first row names the "
                                        "documents' column and then each attribute")
                             .arg(path));
    return table;
}

QList<int> TableRows(const TAttributeTable &table, const QStringList &paths)
{
    QHash<QString, int> exact, folded;
    // Going backwards lets an earlier row overwrite a later one: if rows 2 and 5 both name a.txt,
    // row 2 is kept. The same holds for names that differ only in case.
    for (int r = int(table.Rows.size()) - 1; r >= 0; --r) {
        const QString name = fileNamePart(table.Rows[r][0]);
        exact.insert(name, r);
        folded.insert(name.toCaseFolded(), r);
    }
    QList<int> rows;
    rows.reserve(paths.size());
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        rows.append(exact.value(name, folded.value(name.toCaseFolded(), -1)));
    }
    return rows;
}

void AttachAttributes(TStudy &study, const TAttributeTable &table)
{
    study.AttributeNames = table.Names;
    study.DocumentAttributes.clear();
    // One entry is appended per document, in the study's order, and a document without a row still
    // gets its full list of empty strings.
    for (int r : TableRows(table, study.Documents))
        study.DocumentAttributes.append(r < 0 ? QStringList(table.Names.size(), QString()) : table.Rows[r].mid(1));
}

QList<TAttributeCount> CountByAttribute(const TStudy &s)
{
    QList<TAttributeCount> out;
    const qsizetype codes = s.Codes.size();
    for (qsizetype a = 0; a < s.AttributeNames.size(); ++a) {
        QStringList values;
        // Empty values are only noted here, so that their group can be added after the others.
        bool missing = false;
        for (const QStringList &attrs : s.DocumentAttributes) {
            const QString &v = attrs[a];
            if (v.isEmpty())
                missing = true;
            else if (!values.contains(v))
                values.append(v);
        }
        if (missing)
            values.append(QString());
        for (const QString &v : values) {
            TAttributeCount count{s.AttributeNames[a], v, 0, QList<int>(codes, 0), QList<int>(codes, 0)};
            for (qsizetype d = 0; d < s.DocumentAttributes.size(); ++d) {
                // The comparison is exact, so North and north are separate groups. Each document
                // falls into one group per attribute.
                if (s.DocumentAttributes[d][a] != v)
                    continue;
                ++count.DocumentCount;
                for (qsizetype c = 0; c < codes; ++c) {
                    // With 3, 0 and 2 segments in a group's three documents, Segments gains 5 and
                    // Documents 2, while DocumentCount is 3.
                    const int n = s.Codes[c].PerDocument[d];
                    count.Segments[c] += n;
                    count.Documents[c] += n > 0 ? 1 : 0;
                }
            }
            out.append(std::move(count));
        }
    }
    return out;
}
