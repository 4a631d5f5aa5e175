#include "platform/DocumentText.h"

#include <QTextDocument>

#include "platform/ImportedDocument.h"
#include "platform/Rtf.h"
#include "platform/TextFile.h"

const QString RichTextEncoding = QStringLiteral("RTF");

bool IsPlainTextPath(const QString &path)
{
    // "a.txt.rtf" is what Save writes as rich text for the name "a.txt".
    return path.contains(QLatin1String(".txt")) && !path.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive);
}

QString DocumentText(const QByteArray &bytes, bool plain)
{
    TTextFileInfo info;
    return DocumentText(bytes, plain, info);
}

QString DocumentText(const QByteArray &bytes, bool plain, QString *encoding)
{
    TTextFileInfo info;
    QString text = DocumentText(bytes, plain, info);
    if (encoding)
        *encoding = info.encoding;
    return text;
}

QString DocumentText(const QByteArray &bytes, bool plain, TTextFileInfo &info)
{
    if (plain)
        return JoinLines(SplitLines(DecodeTextFile(bytes, info)));
    info = {RichTextEncoding, 0};
    QTextDocument doc;
    ReadRtf(bytes, doc);
    // Paragraph ends, frame marks and line separators all break lines in the editor.
    QString text = doc.toRawText();
    QString out;
    // Each break grows from one character to two: 1600 characters reserve 1700, room for 100
    // breaks before out must grow.
    out.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1)
            out.append(QLatin1String("\r\n"));
        else
            out.append(c);
    }
    return out;
}

QString ReadDocumentText(const QString &path, TTextFileInfo *info)
{
    // Stays at its defaults for an imported document, so the caller's info is then overwritten
    // with those.
    TTextFileInfo found;
    const QByteArray bytes = ReadWholeFile(path);
    // A Word, OpenDocument or PDF file reads as the text Open File shows of it.
    QString text = IsImportedDocumentPath(path) ? JoinLines(SplitLines(ImportedDocument(bytes, path).text))
                                                : DocumentText(bytes, IsPlainTextPath(path), found);
    if (info)
        *info = found;
    return text;
}
