#include "editor/DocumentFiles.h"

#include <QFile>
#include <QFileInfo>

#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "platform/Errors.h"
#include "formats/ImportedDocument.h"
#include "editor/RichEdit.h"
#include "formats/DocumentFormats.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"

#include <memory>

const QString DocumentFilter = DocumentDialogFilter();
const QString CodeListFilter = QStringLiteral("Tagset File(*.ini)|*.ini");
const QString SaveFilter = QStringLiteral(
    "Rich Text Format (*.rft)|*.rtf|Unicode Text Format (*.txt)|*.txt|ANSI Text Format (*.txt)|*.txt");

bool SaveDocument(const TRichEdit &editor, const QString &path, int type, QString *reason,
                  const TProgress &progress)
{
    try {
        QByteArray bytes;
        switch (type) {
        case stRichText:
            // Written as it is made: a long coded document makes a long file.
            WriteWholeFile(path, [&](QIODevice &out) { return WriteRtf(*editor.document(), out, editor.Overlay(), progress); });
            return true;
        case stUnicodeText:
            bytes = EncodeUnicodeLines(SplitLines(editor.Text()));
            break;
        case stAnsiText:
            bytes = EncodeAnsiLines(SplitLines(ToAnsi(editor.Text())));
            break;
        default:
            if (reason)
                *reason = QStringLiteral("Unknown file type");
            return false;
        }
        WriteWholeFile(path, bytes);
        return true;
    } catch (const EPlatformError &e) {
        if (reason)
            *reason = e.message();
    } catch (const std::exception &e) {
        if (reason)
            *reason = QString::fromLocal8Bit(e.what());
    }
    return false;
}

QString EnsureExtension(const QString &name, const QString &ext)
{
    return name.contains(ext) ? name : name + ext;
}

QString FolderPart(const QString &path)
{
    qsizetype i = std::max({path.lastIndexOf('/'), path.lastIndexOf('\\'), path.lastIndexOf(':')});
    return i < 0 ? QString() : path.left(i + 1);
}

QString ImportedFormatName(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toUpper();
    return suffix == QLatin1String("DOCX") || suffix == QLatin1String("ODT") ? suffix : QStringLiteral("PDF");
}

bool LoadDocument(TRichEdit &editor, const QString &path, QString *encoding, const TProgress &progress)
{
    TTextFileInfo info;
    const bool plain = LoadDocument(editor, path, info, progress);
    if (encoding)
        *encoding = info.encoding;
    return plain;
}

namespace {

// The file at path, read through to its end without being kept, open to be read
// again from its start; null unless it is a file of a known size that the program
// reads and that reads to its end (ReadWholeFile then says why it cannot be read).
std::unique_ptr<QFile> readThrough(const QString &path)
{
    auto f = std::make_unique<QFile>(path);
    if (!f->open(QIODevice::ReadOnly) || f->isSequential() || f->size() > MaxFileBytes)
        return nullptr;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 got = 0;
    while ((got = f->read(buffer.data(), buffer.size())) > 0) {
    }
    if (got < 0 || !f->seek(0))
        return nullptr;
    return f;
}

// Its bytes, read again from the same open file, so that one renamed or deleted
// meanwhile still comes in; by its path if that fails.
QByteArray readAgain(QFile &f, const QString &path)
{
    QByteArray bytes = f.readAll();
    return f.error() == QFileDevice::NoError && bytes.size() <= MaxFileBytes ? bytes : ReadWholeFile(path);
}

} // namespace

bool LoadDocument(TRichEdit &editor, const QString &path, TTextFileInfo &info, const TProgress &progress,
                  QList<TImportedComment> *comments, const TProgress &reading,
                  std::unique_ptr<TColorSource> coloring)
{
    const bool imported = IsImportedDocumentPath(path);
    // A Word, OpenDocument or PDF file comes in as its text, which wants colouring.
    const bool plain = imported || IsPlainTextPath(path);
    // Rich text is taken into memory only once the open document is gone: the two
    // together would be the peak of opening a long file. Reading the file through
    // first shows that it can be read, so that one that cannot leaves the open
    // document, as a file read whole before it goes does.
    const std::unique_ptr<QFile> readFile = plain ? nullptr : readThrough(path);
    QByteArray bytes = readFile ? QByteArray() : ReadWholeFile(path);
    TTextFileInfo found{RichTextEncoding, 0};
    // Plain text counts decoding as the first share of the work, the editor's
    // append as the rest.
    constexpr qint64 total = 1000, decoded = 100;
    QStringList lines;
    if (imported) {
        TImportedDocument document = ImportedDocument(bytes, path, [&](qint64 done, qint64 of) {
            if (progress)
                progress(of > 0 ? done * decoded / of : 0, total);
            if (reading)
                reading(done, of);
        });
        lines = SplitLines(document.text);
        found.encoding = ImportedFormatName(path);
        if (comments)
            *comments = std::move(document.comments);
    } else if (plain) {
        lines = SplitLines(DecodeTextFile(bytes, found));
    }
    if (plain && progress)
        progress(decoded, total);
    editor.Clear();
    editor.SetDefaultTextColor(0);
    if (!plain) {
        if (readFile)
            bytes = readAgain(*readFile, path);
        editor.LoadRichText(bytes, progress, std::move(coloring));
    } else if (!progress) {
        editor.AppendLines(lines);
    } else {
        editor.AppendLines(lines, [&](qint64 done, qint64 of) {
            progress(decoded + (of > 0 ? done * (total - decoded) / of : 0), total);
        });
        if (lines.isEmpty())
            progress(total, total);
    }
    info = found;
    return plain;
}

QString NulCutMessage(const QString &path, qsizetype line)
{
    if (line <= 0)
        return QString();
    return QStringLiteral("\"%1\" was cut at a NUL byte at line %2: the rest of the file is not shown, "
                          "and saving over the file would lose it.")
        .arg(path)
        .arg(line);
}

QString UnplacedCommentsMessage(const QString &path, int count)
{
    return count == 1 ? QStringLiteral("A comment in \"%1\" is on no text of the document: it is in the document "
                                       "memo now.").arg(path)
                      : QStringLiteral("%1 comments in \"%2\" are on no text of the document: they are in the "
                                       "document memo now.").arg(count).arg(path);
}

QString AnsiLossQuestion(qsizetype count)
{
    if (count <= 0)
        return QString();
    return QStringLiteral("%1 will become \"?\": the code page %2 cannot hold %3. Save as ANSI text anyway?")
        .arg(count == 1 ? QStringLiteral("1 character") : QStringLiteral("%1 characters").arg(count),
             QString::fromLatin1(AnsiCodeSet()), count == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}

QString AnsiSaveQuestion(const TRichEdit &editor) { return AnsiLossQuestion(UnrepresentableCount(editor.Text())); }
