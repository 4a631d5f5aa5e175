#include "formats/DocumentText.h"

#include <QTextDocument>

#include <algorithm>

#include "formats/ImportedDocument.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"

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

namespace {

bool breaksLine(char16_t u)
{
    return u == QChar::ParagraphSeparator || u == QChar::LineSeparator || u == 0xFDD0 || u == 0xFDD1;
}

// The document's text as the editor reports it: paragraph ends, frame marks and
// line separators all break lines in the editor.
QString editorText(const QTextDocument &doc)
{
    const QString text = doc.toRawText();
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (QChar c : text) {
        if (breaksLine(c.unicode()))
            out.append(QLatin1String("\r\n"));
        else
            out.append(c);
    }
    return out;
}

// The document's memos in the places of editorText: a line break there is two
// characters, CR LF.
TDocumentMemos memosOf(const QTextDocument &doc)
{
    TDocumentMemos out;
    out.OnDocument = DocumentMemo(doc);
    const QList<TMemo> memos = AllMemos(doc);
    if (memos.isEmpty())
        return out;
    const QString text = doc.toRawText();
    QList<int> breaks; // document positions of the line breaks
    for (int i = 0; i < text.size(); ++i)
        if (breaksLine(text[i].unicode()))
            breaks.append(i);
    auto index = [&](int pos) { return pos + (std::lower_bound(breaks.begin(), breaks.end(), pos) - breaks.begin()); };
    for (const TMemo &m : memos) {
        TImportedComment c;
        c.text = m.Text;
        c.author = m.Author;
        c.start = index(m.Start);
        c.length = index(m.End) - c.start;
        out.OnText.append(c);
    }
    return out;
}

} // namespace

QString DocumentText(const QByteArray &bytes, bool plain, TTextFileInfo &info)
{
    if (plain)
        return JoinLines(SplitLines(DecodeTextFile(bytes, info)));
    info = {RichTextEncoding, 0};
    QTextDocument doc;
    ReadRtf(bytes, doc);
    return editorText(doc);
}

QString ReadDocumentText(const QString &path, TTextFileInfo *info, TDocumentMemos *memos)
{
    TTextFileInfo found;
    const QByteArray bytes = ReadWholeFile(path);
    QString text;
    // A Word, OpenDocument or PDF file reads as the text Open File shows of it, its
    // comments as the memos Open File makes of them.
    if (IsImportedDocumentPath(path)) {
        TImportedDocument document = ImportedDocument(bytes, path);
        text = JoinLines(SplitLines(document.text));
        if (memos)
            *memos = {std::move(document.comments), {}};
    } else if (memos && !IsPlainTextPath(path)) {
        found = {RichTextEncoding, 0};
        QTextDocument doc;
        ReadRtf(bytes, doc);
        text = editorText(doc);
        *memos = memosOf(doc);
    } else {
        text = DocumentText(bytes, IsPlainTextPath(path), found);
        if (memos)
            *memos = {};
    }
    if (info)
        *info = found;
    return text;
}
