/*
 * Turns the text of an attributes table into names and rows, matches the rows to a study's
 * documents by file name, and adds up segment counts per attribute value. The parser gives each
 * row one cell more than there are names. AttachAttributes relies on that when it drops the file
 * name cell, and CountByAttribute then indexes the values without a check, so attributes must be
 * attached before they are counted.
 */
#include "study/Attributes.h"

#include <QFileInfo>
#include <QHash>

#include "platform/Errors.h"
#include "platform/TextFile.h"

TAttributeTable ParseAttributeTable(const QString &text)
{
    // The header line alone decides the separator: a comma anywhere in it wins, then a semicolon,
    // then a tab. A header with none of them keeps the comma.
    const qsizetype headEnd = text.indexOf(u'\n');
    const QStringView head = QStringView(text).left(headEnd < 0 ? text.size() : headEnd);
    QChar sep = u',';
    if (!head.contains(u',')) {
        if (head.contains(u';'))
            sep = u';';
        else if (head.contains(u'\t'))
            sep = u'\t';
    }
    QList<QStringList> rows;
    QStringList row;
    QString field;
    // any marks a field that has begun although its text may still be empty: after the closing
    // quote of "" it stops a further quote from opening the field again.
    bool quoted = false, any = false;
    const auto endField = [&] {
        row.append(field);
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"' && field.isEmpty() && !any) {
            quoted = any = true;
        } else if (c == sep) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endField();
            rows.append(row);
            row.clear();
        } else {
            field += c;
            any = true;
        }
    }
    // Keeps a last row that has no line end. After a final line end all three are empty, so no
    // extra row appears.
    if (!field.isEmpty() || !row.isEmpty() || any) {
        endField();
        rows.append(row);
    }
    TAttributeTable table;
    if (rows.isEmpty())
        return table;
    for (qsizetype k = 1; k < rows[0].size(); ++k)
        table.Names.append(rows[0][k].trimmed());
    // Only trailing blanks go. A header "file,site,,age,," leaves "site", "" and "age", so the
    // values under "age" keep their column.
    while (!table.Names.isEmpty() && table.Names.back().isEmpty())
        table.Names.removeLast();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        QStringList cells = rows[r];
        if (cells.join(QString()).trimmed().isEmpty())
            continue; // an empty row
        for (QString &cell : cells)
            cell = cell.trimmed();
        // With two names, a row "a.txt,North" gets a third, empty cell and a row of five cells
        // loses two.
        cells.resize(table.Names.size() + 1);
        table.Rows.append(cells);
    }
    return table;
}

TAttributeTable ReadAttributeTable(const QString &path)
{
    const TAttributeTable table = ParseAttributeTable(DecodeTextFile(ReadWholeFile(path)));
    if (table.Names.isEmpty())
        throw EFileError(QStringLiteral("The attributes table \"%1\" holds no attributes: its first row names the "
                                        "documents' column and then each attribute")
                             .arg(path));
    return table;
}

void AttachAttributes(TStudy &study, const TAttributeTable &table)
{
    QHash<QString, int> exact, folded;
    // Goes from the last row to the first because insert replaces an earlier entry: when two rows
    // name the same file, the upper one wins.
    for (int r = int(table.Rows.size()) - 1; r >= 0; --r) {
        // A path in the first column names its file.
        const QString name = QFileInfo(table.Rows[r][0]).fileName();
        exact.insert(name, r);
        folded.insert(name.toCaseFolded(), r);
    }
    study.AttributeNames = table.Names;
    study.DocumentAttributes.clear();
    for (const QString &path : study.Documents) {
        const QString name = QFileInfo(path).fileName();
        const int r = exact.value(name, folded.value(name.toCaseFolded(), -1));
        study.DocumentAttributes.append(r < 0 ? QStringList(table.Names.size(), QString()) : table.Rows[r].mid(1));
    }
}

QList<TAttributeCount> CountByAttribute(const TStudy &s)
{
    QList<TAttributeCount> out;
    const qsizetype codes = s.Codes.size();
    for (qsizetype a = 0; a < s.AttributeNames.size(); ++a) {
        QStringList values;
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
                if (s.DocumentAttributes[d][a] != v)
                    continue;
                ++count.DocumentCount;
                // Three documents with the value and 3, 0 and 2 segments of a code give
                // DocumentCount 3, Segments 5 and Documents 2.
                for (qsizetype c = 0; c < codes; ++c) {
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
