#pragma once
#include <QList>
#include <QString>

#include "stats/Statistics.h"

// Fills the template into the report (UTF-16LE with FF FE, CR LF lines): the first
// {@item}, {@hit}, {@table}, {@charts} (the charts inline), {@copy} and {@author}
// of the template itself, with every text from the document or the code list
// escaped for HTML. For a code list with a tree, a template with {@total} (where the
// heading cell of a column goes) gets there the heading "With subcodes" and in every
// row, after the segments, a cell of class "tt" with the code's TotalCount; without
// a tree {@total} is removed. False when the
// statistics are empty or the template does not exist; throws EFileError when the
// template cannot be read or the report cannot be written.
// speakers: the section of segments by speaker, for {@speakers} (empty: none).
bool WriteReport(const TStatArray &stats, const QString &templatePath, const QString &reportPath,
                 const QString &speakers = {});
// Where a template has the column of totals with subcodes ({@total}), and its heading.
extern const QString TotalPlaceholder;
extern const QString TotalHeading;
// A template's placeholder and the text it is replaced by.
struct TPlaceholder {
    QString Name;
    QString Value;
};
// Fills the template into the report as WriteReport does: the first occurrence of
// each placeholder in the template itself, then the credits {@copy} and {@author}.
// False when the template does not exist; throws EFileError as WriteReport does.
bool FillTemplateFile(const QString &templatePath, const QString &reportPath, QList<TPlaceholder> fills);
// The report's cell of a code's name, class "n", stepped in by its depth in the tree.
QString NameCell(const QByteArray &name, int depth);
// The report's cell of a code's tags: its tag text in its colour, class "t".
QString TagsCell(const QByteArray &colorHex, const QByteArray &tagText);
// Seconds in the general number format: up to 15 significant digits, no trailing
// zeros, the user's decimal separator.
QString FormatSeconds(double seconds);
