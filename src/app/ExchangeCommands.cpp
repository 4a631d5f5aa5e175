#include "app/ExchangeCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>

#include "app/BusyWindow.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "app/CommandHost.h"
#include "app/WindowState.h"
#include "codelist/TagInfo.h"
#include "exchange/Exchange.h"
#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "platform/Strings.h"
#include "study/StudyFile.h"

namespace {

const QString ProjectFilter = QStringLiteral("REFI-QDA Project (*.qdpx)|*.qdpx");
const QString CodebookFilter = QStringLiteral("REFI-QDA Codebook (*.qdc)|*.qdc");
const QString CodebookSourceFilter =
    QStringLiteral("REFI-QDA Codebook or Project (*.qdc;*.qdpx)|*.qdc;*.qdpx");
const QString TextFilter = QStringLiteral("Text (*.txt)|*.txt");

// The exchange commands' own dialogs: each remembers its folder, and Open File's
// dialog keeps the document folder it had.
class TExchangeDialogs : public QObject {
public:
    explicit TExchangeDialogs(TCommandHost &host)
        : QObject(&host.Window()), host(host), open(&host.Window(), TFileDialog::Open),
          save(&host.Window(), TFileDialog::Save) {}

    // The file to read, or empty when the user cancels. The first dialog starts
    // where Open File's does, later ones in the folder of the last file chosen.
    QString chooseOpen(const QString &filter, bool several = false, QStringList *all = nullptr)
    {
        open.Filter = filter;
        open.MultiSelect = several;
        open.InitialDir = openDir.isEmpty() ? StartDir() : openDir;
        if (!open.Execute())
            return {};
        openDir = FolderPart(open.FileName);
        if (all)
            *all = open.FileNames;
        return open.FileName;
    }
    // The file to write, with ext ensured, or empty when the user cancels; the user
    // is asked before an existing one is replaced. The first dialog starts in the
    // open document's folder, or where Open File starts when there is none.
    QString chooseSave(const QString &filter, const QString &ext)
    {
        save.Filter = filter;
        save.Extension = ext;
        save.ConfirmOverwrite = true;
        const QString documentDir = host.State().DocumentPath().isEmpty() ? QString() : SaveDir(host.State().DocumentPath());
        save.InitialDir = !saveDir.isEmpty() ? saveDir : !documentDir.isEmpty() ? documentDir : StartDir();
        if (!save.Execute())
            return {};
        saveDir = FolderPart(save.FileName);
        return save.FileName;
    }

    TCommandHost &host;

private:
    TFileDialog open, save;
    QString openDir, saveDir;
};


QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// What the user should know about an export: what the standard cannot carry, and
// tags that made no segment.
QString exportNotes(const TExported &done)
{
    QString notes = QStringLiteral("\nTags, abbreviations, icons and patterns stay in the code list: projects "
                                   "have no place for them.");
    if (!done.Uncoded.isEmpty())
        notes += QStringLiteral("\nNo segment of the loaded code list in: %1.")
                     .arg(done.Uncoded.join(QStringLiteral(", ")));
    if (done.Unpaired > 0)
        notes += QStringLiteral("\n%1 without a partner went into the text as it stands.")
                     .arg(CountOf(done.Unpaired, "tag", "tags"));
    if (done.Memos > 0)
        notes += QStringLiteral("\n%1 went as descriptions of selections and of the document.")
                     .arg(CountOf(done.Memos, "memo", "memos"));
    return notes;
}

// The loaded code list's codes, or false after telling the user why there are none.
bool haveCodes(const QString &command)
{
    if (!CodebookFromCodeList(Tags).Codes.isEmpty())
        return true;
    ShowMessage(QStringLiteral("%1 needs a code list with codes: load one with Code List first.").arg(command));
    return false;
}

// Shows progress on the bar while the window is disabled, letting it repaint.
void showProgress(TCommandHost &host, int done, int total)
{
    host.Progress()->setRange(0, total);
    host.Progress()->setValue(done);
    LetEventsIn(QEventLoop::ExcludeUserInputEvents);
}

// Writes docs as the project path and tells what went; what: after the documents' count.
void writeProject(TBusyWindow &busy, const QString &path, const QList<TDocument> &docs, const QString &what = {})
{
    const TExported done = ExportProject(path, docs, Tags);
    busy.Idle();
    ShowMessage(QStringLiteral("Wrote the project \"%1\": %2%3, %4, %5.")
                    .arg(native(path), CountOf(docs.size(), "document", "documents"), what,
                         CountOf(done.Segments, "coded segment", "coded segments"),
                         CountOf(CodebookFromCodeList(Tags).Codes.size(), "code", "codes")) +
                exportNotes(done));
}

// The open study as a project: its documents with their attributes, the open one
// as the editor shows it; false when the user would rather export the document alone.
bool exportStudy(TExchangeDialogs &d, bool &cancelled)
{
    const TStudyFile *study = d.host.OpenStudy();
    if (!study || study->Documents.isEmpty())
        return false;
    const TAnswer use = Confirm(&d.host.Window(), QStringLiteral("Export the study's %1 documents with their attributes?\n"
                                                                 "No: the open document alone.")
                                                      .arg(study->Documents.size()));
    cancelled = use == TAnswer::Closed;
    if (use != TAnswer::Yes)
        return false;
    const QString path = d.chooseSave(ProjectFilter, QStringLiteral(".qdpx"));
    if (path.isEmpty())
        return true;
    const QString command = QStringLiteral("Export Project");
    TBusyWindow busy(&d.host.Window(), d.host.Progress(), command);
    const QStringList files = study->DocumentPaths();
    const QString open = d.host.State().DocumentPath();
    QList<TDocument> docs;
    for (int i = 0; i < files.size(); ++i) {
        TDocument doc = ReadExportDocument(files[i]);
        if (!open.isEmpty() && QFileInfo(open) == QFileInfo(files[i])) {
            // Unsaved coding goes too, as Export Project takes the open document.
            doc.Text = d.host.Editor().Text();
            doc.Memos.clear();
            for (const TMemoPlace &m : AllMemos(d.host.Editor()))
                doc.Memos.append({m.Index, m.Length, m.Memo.Text});
            doc.Memo = DocumentMemo(*d.host.Editor().document());
        }
        for (const auto &[attribute, value] : study->Documents[i].Values)
            doc.Values.append({attribute, value});
        docs.append(doc);
        showProgress(d.host, int(docs.size()), int(files.size()));
    }
    writeProject(busy, path, docs, QStringLiteral(" with their attributes"));
    return true;
}

void exportProject(TExchangeDialogs &d)
{
    const QString command = QStringLiteral("Export Project");
    if (!haveCodes(command))
        return;
    bool cancelled = false;
    if (exportStudy(d, cancelled) || cancelled)
        return;
    const QString text = d.host.Editor().Text();
    if (IsBlank(text)) {
        ShowMessage(QStringLiteral("Export Project needs an open document: open one with Open File first."));
        return;
    }
    const QString path = d.chooseSave(ProjectFilter, QStringLiteral(".qdpx"));
    if (path.isEmpty())
        return;
    const QString doc = d.host.State().DocumentPath();
    TBusyWindow busy(&d.host.Window(), d.host.Progress(), command);
    TDocument document{doc.isEmpty() ? QStringLiteral("Document") : SourceName(doc), text};
    // The memos go as descriptions of selections and of the source.
    for (const TMemoPlace &m : AllMemos(d.host.Editor()))
        document.Memos.append({m.Index, m.Length, m.Memo.Text});
    document.Memo = DocumentMemo(*d.host.Editor().document());
    const TExported done = ExportProject(path, {document}, Tags);
    busy.Idle();
    ShowMessage(QStringLiteral("Wrote the project \"%1\": 1 document, %2, %3.")
                    .arg(native(path), CountOf(done.Segments, "coded segment", "coded segments"),
                         CountOf(CodebookFromCodeList(Tags).Codes.size(), "code", "codes")) +
                exportNotes(done));
}

void exportDocuments(TExchangeDialogs &d)
{
    const QString command = QStringLiteral("Export Documents as Project");
    if (!haveCodes(command))
        return;
    QStringList files;
    if (d.chooseOpen(DocumentFilter, true, &files).isEmpty())
        return;
    const QString path = d.chooseSave(ProjectFilter, QStringLiteral(".qdpx"));
    if (path.isEmpty())
        return;
    TBusyWindow busy(&d.host.Window(), d.host.Progress(), command);
    QList<TDocument> docs;
    for (const QString &f : files) {
        // The memos Open File would show go as Export Project writes them.
        docs.append(ReadExportDocument(f));
        showProgress(d.host, int(docs.size()), int(files.size()));
    }
    writeProject(busy, path, docs);
}

void exportCodebook(TExchangeDialogs &d)
{
    if (!haveCodes(QStringLiteral("Export Codebook")))
        return;
    const QString path = d.chooseSave(CodebookFilter, QStringLiteral(".qdc"));
    if (path.isEmpty())
        return;
    const QList<TExchangeCode> codes = CodebookFromCodeList(Tags).Codes;
    WriteCodebookFile(path, codes);
    ShowMessage(QStringLiteral("Wrote the codebook \"%1\" with %2.").arg(native(path), CountOf(codes.size(), "code", "codes")));
}

void importCodebook(TExchangeDialogs &d)
{
    const QString from = d.chooseOpen(CodebookSourceFilter);
    if (from.isEmpty())
        return;
    const QString ini = d.chooseSave(CodeListFilter, QStringLiteral(".ini"));
    if (ini.isEmpty())
        return;
    const int codes = ImportCodebook(from, ini);
    ShowMessage(QStringLiteral("Wrote the code list \"%1\" with %2. Load it with Code List.")
                    .arg(native(ini), CountOf(codes, "code", "codes")));
}

// The loaded code list with its icon paths as the file gives them: Code List puts
// the program's folder in front of a relative one (an empty one becomes the folder
// itself), which a written code list must not carry.
TTagArray asInFile(TTagArray tags)
{
    const QByteArray exeDir = ToAnsi(ExeDir());
    for (TTagInfo &t : tags)
        if (t.Ico.startsWith(exeDir))
            t.Ico.remove(0, exeDir.size());
    return tags;
}

// chosen.vstudy beside chosen: the written documents, their code list and the
// project's variables as attributes. Returns its path.
QString writeImportedStudy(const QString &chosen, const TImported &done)
{
    const QFileInfo at(chosen);
    TStudyFile study;
    study.Header << QStringLiteral("# A Velmora study");
    // A study of that name there already is someone's work: the new one goes beside it.
    study.FilePath = FreeFileName(at.dir().absoluteFilePath(at.completeBaseName() + StudySuffix));
    study.CodeList = study.Stored(done.Files.last());
    for (const QString &v : done.Variables)
        study.AddAttribute(v);
    for (qsizetype i = 0; i + 1 < done.Files.size(); ++i) {
        study.AddDocument(done.Files[i]);
        if (i < done.Values.size())
            for (const TExchangeValue &v : done.Values[i]) {
                study.Documents.last().SetValue(v.Variable, v.Value);
                if (const int a = study.AttributeIndex(v.Variable); a >= 0 && !v.Value.isEmpty() &&
                                                                   !study.Attributes[a].Values.contains(v.Value))
                    study.Attributes[a].Values << v.Value;
            }
    }
    WriteStudy(study, study.FilePath);
    return study.FilePath;
}

void importDocuments(TExchangeDialogs &d)
{
    const QString from = d.chooseOpen(ProjectFilter);
    if (from.isEmpty())
        return;
    const QString chosen = d.chooseSave(TextFilter, QStringLiteral(".txt"));
    if (chosen.isEmpty())
        return;
    TBusyWindow busy(&d.host.Window(), d.host.Progress(), QStringLiteral("Import Project Documents"));
    const TImported done = ImportProjectDocuments(from, chosen, asInFile(Tags), [&](int i, int n) { showProgress(d.host, i, n); });
    busy.Idle();
    QStringList lines;
    for (const QString &f : done.Files)
        lines << native(f);
    QString text = QStringLiteral("Wrote %1 with %2 and their code list:\n%3\n\nOpen a document with Open File and "
                                  "load the code list with Code List to count it with Statistics.")
                       .arg(CountOf(done.Files.size() - 1, "document", "documents"),
                            CountOf(done.Segments, "coded segment", "coded segments"), lines.join('\n'));
    if (!done.Skipped.isEmpty())
        text += QStringLiteral("\n\nNot taken (this program codes plain text only):\n") + done.Skipped.join('\n');
    if (!done.Notices.isEmpty())
        text += QStringLiteral("\n\nAlso:\n") + done.Notices.join('\n');
    // Documents with attributes, or several of them, are a study: one is written
    // beside them and opened.
    QString study;
    if (!done.Variables.isEmpty() || done.Files.size() > 2)
        study = writeImportedStudy(chosen, done);
    if (!study.isEmpty())
        text += QStringLiteral("\n\nThe study \"%1\" lists them with their attributes; it is open now.").arg(native(study));
    ShowMessage(text);
    if (!study.isEmpty())
        d.host.OpenStudyFile(study);
}

} // namespace

void AddExchangeCommands(TCommandHost &host, QMenu &menu)
{
    auto *dialogs = new TExchangeDialogs(host);
    menu.addSeparator();
    auto add = [&](const char *name, const QString &caption, void (*run)(TExchangeDialogs &), QKeyCombination key) {
        QAction *a = menu.addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(QKeySequence(key));
        QObject::connect(a, &QAction::triggered, dialogs, [dialogs, run] { RunCommand([&] { run(*dialogs); }); });
    };
    add("actExportProject", QStringLiteral("Export Project…"), exportProject, Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    add("actExportDocuments", QStringLiteral("Export Documents as Project…"), exportDocuments,
        Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    add("actExportCodebook", QStringLiteral("Export Codebook…"), exportCodebook, Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    add("actImportCodebook", QStringLiteral("Import Codebook…"), importCodebook, Qt::CTRL | Qt::SHIFT | Qt::Key_I);
    add("actImportDocuments", QStringLiteral("Import Project Documents…"), importDocuments,
        Qt::CTRL | Qt::SHIFT | Qt::Key_M);
}
