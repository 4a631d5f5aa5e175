/*
 * Holds the supported document formats in one function-local table, built on the first call, and
 * derives the rest from it: the lookup by path, the suffix list and the Open dialog's filter. The
 * table is const and lives until the program ends, so the pointer a lookup returns into it stays
 * valid. Of the readers in the table, PDF alone is handed the progress argument.
 */
#include "formats/DocumentFormats.h"

#include <QFileInfo>

#include "formats/Docx.h"
#include "formats/ImportedDocument.h"
#include "formats/Odt.h"
#include "formats/Pdf.h"

const QList<TDocumentFormat> &DocumentFormats()
{
    // The transcripts researchers are given come as Word, OpenDocument and PDF files too.
    static const QList<TDocumentFormat> formats = {
        {QStringLiteral("Text"), QStringLiteral("txt"), 0, nullptr},
        {QStringLiteral("Rich Text Format"), QStringLiteral("rtf"), 0, nullptr},
        {QStringLiteral("Word"), QStringLiteral("docx"), 1,
         [](const QByteArray &bytes, const QString &path, const TProgress &) { return ReadDocx(bytes, path); }},
        {QStringLiteral("OpenDocument"), QStringLiteral("odt"), 1,
         [](const QByteArray &bytes, const QString &path, const TProgress &) { return ReadOdt(bytes, path); }},
        {QStringLiteral("PDF"), QStringLiteral("pdf"), 1,
         [](const QByteArray &bytes, const QString &path, const TProgress &progress) {
             return ReadPdf(bytes, path, progress);
         }},
    };
    return formats;
}

const TDocumentFormat *DocumentFormatOf(const QString &path)
{
    // suffix() takes what follows the last dot, so "a.txt.rtf" is looked up as "rtf".
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const TDocumentFormat &f : DocumentFormats())
        if (f.Suffix == suffix)
            return &f;
    return nullptr;
}

QStringList DocumentSuffixes()
{
    QStringList out;
    for (const TDocumentFormat &f : DocumentFormats())
        out << f.Suffix;
    return out;
}

QString DocumentDialogFilter()
{
    // "Text or Rich Text Format(*.txt;*.rtf)|*.txt;*.rtf|..."
    QStringList lines, all;
    // Stops at the first group without a format, so group numbers must run from 0 without gaps.
    for (int group = 0;; ++group) {
        QStringList names, patterns;
        for (const TDocumentFormat &f : DocumentFormats())
            if (f.Group == group) {
                names << f.Name;
                patterns << QStringLiteral("*.") + f.Suffix;
            }
        if (names.isEmpty())
            break;
        // Group 1 has three names: "PDF" is taken off and the rest joined, giving "Word,
        // OpenDocument or PDF".
        const QString last = names.takeLast();
        const QString name = names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
        lines << QStringLiteral("%1(%2)|%2").arg(name, patterns.join(u';'));
        all << patterns;
    }
    lines << QStringLiteral("All documents(%1)|%1").arg(all.join(u';'));
    return lines.join(u'|');
}
