/*
 * Changes the codes of the code list together with the documents that use them. Most commands
 * question the user to fill a TCodeChange; carryOut then settles which documents it covers, and
 * runChange previews, applies and logs it. The open document is changed in the editor, the others
 * as files. A move writes the code list alone, and an undo puts files back from the last restore
 * point. The commands share the global Tags and TagIniFile, which reloadCodeList renews after a
 * change, so an index into Tags holds only until then.
 */
#include "app/CodeChangeCommands.h"

#include <QAction>
#include <QColor>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

#include "app/CodingCommands.h"
#include "app/CommandHost.h"
#include "app/DocumentCommands.h"
#include "app/SegmentsPane.h"
#include "app/TagViews.h"
#include "app/WindowState.h"
#include "codelist/CodeListFile.h"
#include "codelist/CodeTree.h"
#include "coding/Highlighter.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "recode/DocumentChanges.h"
#include "study/StudyFile.h"

namespace {

const QString Title = QStringLiteral("Velmora 1.1");

// The commands are entered only with TagIniFile set; the menu handler and MoveToNewCode test it
// first.
QString codeListPath() { return TagIniFile ? TagIniFile->FileName() : QString(); }

// The code list read again after a change, keeping the document's undo history.
void reloadCodeList(TCommandHost &host)
{
    // The new object is built from the old one's path before the assignment destroys the old one.
    TagIniFile = std::make_unique<TIniFile>(codeListPath());
    host.ShowCodeList({}, {});
    ReadTagList(*TagIniFile, Tags);
    QList<QIcon> images;
    LoadTagImages(Tags, images);
    host.ShowCodeList(Tags, images);
    HighlightTags(Tags, host.Editor());
    host.TextChangedByCommand();
}

// A code of the list, chosen by name; -1 when the user cancels.
int chooseCode(QWidget *parent, const QString &title, const QString &label)
{
    QStringList names;
    // Entries that are not counted are left out of names, so positions there differ from those in
    // Tags and index leads back. If Tags holds an uncounted entry, then A and B, choosing B finds
    // position 1 in names and returns index[1], which is 2.
    QList<int> index;
    for (int i = 0; i < Tags.size(); ++i)
        if (IsCountedCode(Tags[i])) {
            names << FromAnsi(Tags[i].Name);
            index << i;
        }
    if (names.isEmpty())
        return -1;
    bool ok = false;
    const QString name = QInputDialog::getItem(parent, title, label, names, 0, false, &ok);
    return ok ? index[names.indexOf(name)] : -1;
}

// After a cancel ok is false and the text is empty, so callers must test ok: an empty text alone
// can also be an answer.
QString ask(QWidget *parent, const QString &title, const QString &label, const QString &value, bool &ok)
{
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, value, &ok);
}

// The preview: per document, the tags that change and the first places. True
// when the user accepts.
bool preview(QWidget *parent, const QString &what, const QString &openName, const TCodeRewrite *open,
             const QString &openText, const std::vector<TDocumentPreview> &files)
{
    const TPreviewSummary sum = SummarizePreview(openName, open, openText, files);
    // A problem refuses the whole change instead of leaving out the document it concerns.
    if (!sum.Problems.isEmpty()) {
        QMessageBox::warning(parent, Title, QStringLiteral("Nothing was changed:\n") + sum.Problems.join(u'\n'));
        return false;
    }
    QMessageBox box(QMessageBox::Question, Title,
                    QStringLiteral("%1: %2 tags change in %3 documents.").arg(what).arg(sum.Tags).arg(sum.Documents),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setObjectName(QStringLiteral("dlgCodeChangePreview"));
    box.setDetailedText(sum.Details);
    return box.exec() == QMessageBox::Ok;
}

// Appends one line per change, in order: the codebook's history. It goes into the
// open study's file, or beside the code list when no study is open.
void logChange(TCommandHost &host, const QString &line)
{
    const QDateTime now = QDateTime::currentDateTime();
    // A study without a file path counts as none, and the line goes to codes.log.
    if (const TStudyFile *open = host.OpenStudy(); open && !open->FilePath.isEmpty()) {
        // The open study is const here, so the entry is added to a copy that ChangeStudy hands
        // back to the host.
        TStudyFile study = *open;
        AddLogEntry(study, now, line);
        host.ChangeStudy(study);
        return;
    }
    const QString log = QFileInfo(codeListPath()).absolutePath() + QStringLiteral("/codes.log");
    // The log is read whole and written again with the new line at its end; the first change
    // starts from nothing and creates the file.
    QByteArray bytes = QFileInfo::exists(log) ? ReadWholeFile(log) : QByteArray();
    bytes += "change = " + now.toString(Qt::ISODate).toUtf8() + ' ' + line.toUtf8() + '\n';
    WriteWholeFile(log, bytes);
}

// Runs change over the files of paths and, when inEditor, the open document, with
// its preview.
void runChange(TCommandHost &host, const TCodeChange &change, const QString &what, const QStringList &paths,
               bool inEditor)
{
    QWidget *parent = &host.Window();
    TRichEdit &editor = host.Editor();
    // One text serves both the rewrite and the preview. The rewrite is applied only after the user
    // has agreed, so the document must not change in between.
    const QString editorText = RichDocumentText(*editor.document());
    // The empty name stands for the open document; MoveToNewCode files its chosen segment numbers
    // under the same key.
    const TCodeRewrite rewrite = inEditor ? change.Rewrite(QString(), editorText) : TCodeRewrite();
    const std::vector<TDocumentPreview> files = PreviewChange(change, paths);
    if (!preview(parent, what, QFileInfo(host.State().DocumentPath()).fileName(), inEditor ? &rewrite : nullptr,
                 editorText, files))
        return;
    // Tags still describes the list before the change. The changed list travels as an extra file,
    // so that ApplyChange handles it in the same call as the documents.
    TCodeListFile list = TCodeListFile::Read(codeListPath());
    ChangeCodeList(list, change, Tags);
    const std::vector<TExtraFile> extra{{codeListPath(), list.Bytes()}};
    // Only documents in which a tag changes are counted for the log: three files, one of them with
    // 0 tags, and a changed open document make 3.
    int documents = 0;
    for (const TDocumentPreview &d : files)
        documents += d.Tags > 0;
    // Files go first: if this throws, the editor's text is untouched, nothing is logged and the
    // list is not reloaded.
    ApplyChange(change, files, extra, RestoreBase(QFileInfo(codeListPath()).absolutePath()));
    if (inEditor && !rewrite.Empty()) {
        ApplyRewrite(*editor.document(), rewrite); // one undo step
        ++documents;
    }
    logChange(host, change.Describe(documents));
    reloadCodeList(host);
}

// Runs change over the open document or chosen documents, with its preview.
void carryOut(TCommandHost &host, const TCodeChange &change, const QString &what)
{
    QWidget *parent = &host.Window();
    QStringList paths;
    QMessageBox which(QMessageBox::Question, Title, QStringLiteral("Change the codes in which documents?"),
                      QMessageBox::Cancel, parent);
    QPushButton *open = which.addButton(QStringLiteral("The Open Document"), QMessageBox::AcceptRole);
    const TStudyFile *study = host.OpenStudy();
    // Stays null when no study with documents is open, which is why it is tested again before it
    // is compared with the clicked button.
    QPushButton *inStudy = study && !study->Documents.isEmpty()
                               ? which.addButton(QStringLiteral("The Study's Documents"), QMessageBox::AcceptRole)
                               : nullptr;
    QPushButton *chosen = which.addButton(QStringLiteral("Chosen Documents…"), QMessageBox::AcceptRole);
    which.exec();
    bool withOpen = which.clickedButton() == open;
    if (inStudy && which.clickedButton() == inStudy) {
        // The open document is changed in the editor (one undo step), not behind it.
        paths = study->DocumentPaths();
        // removeIf returns how many paths it took out, so withOpen is true just when the open
        // document was among them. With a, b and c in the study and b open, paths keeps a and c,
        // and b is changed in the editor. An open document outside the study is left alone.
        withOpen = paths.removeIf([&](const QString &p) { return IsOpenDocumentFile(host, p); }) > 0;
    } else if (which.clickedButton() == chosen) {
        paths = QFileDialog::getOpenFileNames(parent, what, QFileInfo(codeListPath()).absolutePath(),
                                              QStringLiteral("Documents (*.rtf *.txt)"));
        if (paths.isEmpty())
            return;
        // The open document among them is changed in the editor too, not behind it.
        withOpen = paths.removeIf([&](const QString &p) { return IsOpenDocumentFile(host, p); }) > 0;
    } else if (which.clickedButton() != open) {
        // Cancel, or the box closed without a choice.
        return;
    }
    runChange(host, change, what, paths, withOpen);
}

void renameCode(TCommandHost &host)
{
    QWidget *parent = &host.Window();
    const int i = chooseCode(parent, QStringLiteral("Rename Code"), QStringLiteral("Code:"));
    if (i < 0)
        return;
    TCodeChange change;
    change.What = TCodeChange::Rename;
    // Other starts as a full copy, so what is not asked for below, such as the parent and the
    // colour, carries over to the renamed code.
    change.Code = change.Other = Tags[i];
    bool ok = false;
    change.Other.Name = ToAnsi(ask(parent, QStringLiteral("Rename Code"), QStringLiteral("Name:"), FromAnsi(Tags[i].Name), ok)).trimmed();
    if (!ok || change.Other.Name.isEmpty())
        return;
    // Unlike the name, the tags and the abbreviation are taken as typed, with outer blanks or
    // empty. A cancel at any of these questions drops the whole rename, since nothing is carried
    // out before the last answer.
    change.Other.BeginTag = ToAnsi(ask(parent, QStringLiteral("Rename Code"), QStringLiteral("Begin tag:"), FromAnsi(Tags[i].BeginTag), ok));
    if (!ok)
        return;
    change.Other.EndTag = ToAnsi(ask(parent, QStringLiteral("Rename Code"), QStringLiteral("End tag:"), FromAnsi(Tags[i].EndTag), ok));
    if (!ok)
        return;
    change.Other.Abbr = ToAnsi(ask(parent, QStringLiteral("Rename Code"), QStringLiteral("Abbreviation:"), FromAnsi(Tags[i].Abbr), ok));
    if (ok)
        carryOut(host, change, QStringLiteral("Rename Code"));
}

void mergeCodes(TCommandHost &host)
{
    QWidget *parent = &host.Window();
    const int from = chooseCode(parent, QStringLiteral("Merge Codes"), QStringLiteral("Merge this code:"));
    if (from < 0)
        return;
    const int into = chooseCode(parent, QStringLiteral("Merge Codes"), QStringLiteral("Into this code:"));
    // Choosing the same code twice ends the command quietly, like a cancel.
    if (into < 0 || into == from)
        return;
    QMessageBox mode(QMessageBox::Question, Title,
                     QStringLiteral("Where a segment of each touches, keep both segments or join them into one?\n"
                                    "Segments that overlap or nest are always joined."),
                     QMessageBox::Cancel, parent);
    QPushButton *keep = mode.addButton(QStringLiteral("Keep Both"), QMessageBox::AcceptRole);
    QPushButton *join = mode.addButton(QStringLiteral("Join"), QMessageBox::AcceptRole);
    mode.exec();
    // Both buttons have the same role, so only the clicked button tells them apart; Cancel matches
    // neither.
    if (mode.clickedButton() != keep && mode.clickedButton() != join)
        return;
    TCodeChange change;
    change.What = TCodeChange::Merge;
    // Copies, not references into Tags: the change is still in use while the list is written and
    // logged.
    change.Code = Tags[from];
    change.Other = Tags[into];
    change.Mode = mode.clickedButton() == join ? TMergeMode::Join : TMergeMode::KeepBoth;
    carryOut(host, change, QStringLiteral("Merge Codes"));
}

// Needs no second code, so Other keeps its defaults. The preview in runChange is where the user
// confirms the deletion.
void deleteCode(TCommandHost &host)
{
    const int i = chooseCode(&host.Window(), QStringLiteral("Delete Code"), QStringLiteral("Code:"));
    if (i < 0)
        return;
    TCodeChange change;
    change.What = TCodeChange::Delete;
    change.Code = Tags[i];
    carryOut(host, change, QStringLiteral("Delete Code"));
}

// Touches the code list alone: no documents are asked for or previewed, ApplyChange gets an empty
// list of them, and the log counts 0.
void moveCode(TCommandHost &host)
{
    QWidget *parent = &host.Window();
    const int i = chooseCode(parent, QStringLiteral("Move Code"), QStringLiteral("Code:"));
    if (i < 0)
        return;
    QStringList names{QStringLiteral("(top)")};
    for (const TTagInfo &t : Tags)
        if (IsCountedCode(t) && t.Name != Tags[i].Name)
            names << FromAnsi(t.Name);
    bool ok = false;
    const QString parentName = QInputDialog::getItem(parent, QStringLiteral("Move Code"), QStringLiteral("Under:"), names, 0, false, &ok);
    if (!ok)
        return;
    TCodeChange change;
    change.What = TCodeChange::Move;
    change.Code = change.Other = Tags[i];
    // The first entry, "(top)", is stored as an empty parent name.
    change.Other.Parent = parentName == names[0] ? QByteArray() : ToAnsi(parentName);
    // Tried on a copy, so that a refused move leaves Tags as it was. With B under A, moving A
    // under B would give the cycle A, B, A.
    TTagArray moved = Tags;
    moved[i].Parent = change.Other.Parent;
    BuildCodeTree(moved); // a cycle is refused before anything is written
    TCodeListFile list = TCodeListFile::Read(codeListPath());
    ChangeCodeList(list, change, Tags);
    ApplyChange(change, {}, {{codeListPath(), list.Bytes()}}, RestoreBase(QFileInfo(codeListPath()).absolutePath()));
    logChange(host, change.Describe(0));
    reloadCodeList(host);
}

void undoLastChange(TCommandHost &host)
{
    const QString base = RestoreBase(QFileInfo(codeListPath()).absolutePath());
    // The open document may have been opened since the change: when its file goes
    // back, its unsaved changes are saved first (its file then changed since, and
    // the undo refuses) or let go, and the window shows the file put back.
    const QString open = host.State().DocumentPath();
    // Asked before the undo, while there is still time to deal with unsaved work in a file that is
    // about to be replaced.
    const QStringList going = RestorePointFiles(LastRestorePoint(base));
    const bool showsOne =
        std::any_of(going.begin(), going.end(), [&](const QString &f) { return IsOpenDocumentFile(host, f); });
    if (showsOne && KeepsUnsavedWork(host))
        return;
    const QStringList files = UndoLastChange(base);
    reloadCodeList(host);
    // Opened only after the code list is reloaded, so that Tags already holds the restored codes.
    if (showsOne)
        OpenDocumentFileCommand(host, open);
    ShowMessage(QStringLiteral("%1 files were put back.").arg(files.size()));
}

} // namespace

// Splits the chosen segments of the open document off into a new code. It gathers their numbers,
// asks for name and tags, and leaves the preview and the change itself to runChange.
void MoveToNewCode(TCommandHost &host, const TSegmentsModel &model, const QList<int> &rows)
{
    // The split is filed under the open document only, so rows drawn from several documents cannot
    // be expressed by it.
    if (!TagIniFile || rows.isEmpty() || model.SeveralDocuments())
        return;
    RunCommand([&] {
        const QString what = QStringLiteral("Move to New Code");
        // The name links the model's codes to Tags, where the same code may have another index.
        const QByteArray name = model.Codes().value(model.SegmentAt(rows[0]).Code).Name;
        std::set<int> chosen;
        for (int row : rows) {
            if (model.Codes().value(model.SegmentAt(row).Code).Name != name) {
                ShowMessage(QStringLiteral("The segments to move must all be of one code."));
                return;
            }
            chosen.insert(model.NumberAt(row));
        }
        // Points into Tags, so it must not be used once runChange has reloaded the list; its last
        // use is the parent below.
        const auto from = std::find_if(Tags.begin(), Tags.end(), [&](const TTagInfo &t) { return t.Name == name; });
        if (from == Tags.end())
            return;
        QWidget *parent = &host.Window();
        bool ok = false;
        TCodeChange change;
        change.What = TCodeChange::Split;
        change.Code = *from;
        TTagInfo &added = change.Other;
        added.Name = ToAnsi(ask(parent, what, QStringLiteral("Name of the new code:"), QString(), ok)).trimmed();
        if (!ok || added.Name.isEmpty())
            return;
        for (const TTagInfo &t : Tags)
            if (t.Name.compare(added.Name, Qt::CaseInsensitive) == 0) {
                ShowMessage(QStringLiteral("The code list has a code \"%1\" already.").arg(FromAnsi(added.Name)));
                return;
            }
        const QString plain = FromAnsi(added.Name);
        // Only suggestions, which the user may overwrite: the name Trust offers <Trust> and
        // </Trust>.
        added.BeginTag = ToAnsi(ask(parent, what, QStringLiteral("Begin tag:"), u'<' + plain + u'>', ok));
        if (!ok)
            return;
        added.EndTag = ToAnsi(ask(parent, what, QStringLiteral("End tag:"), QStringLiteral("</") + plain + u'>', ok));
        if (!ok)
            return;
        // A colour of its own, so that the two codes are told apart in the text.
        const QColor old(QLatin1Char('#') + FromAnsi(from->ColorHex));
        // Greys have no hue and report -1, so they get a fixed colour. Otherwise the hue turns by
        // 150 degrees with saturation and value kept: 240 becomes 390 % 360 = 30.
        const QColor color = old.hsvHue() < 0 ? QColor(0x24, 0x71, 0xA3)
                                              : QColor::fromHsv((old.hsvHue() + 150) % 360, old.hsvSaturation(), old.value());
        // Stored without the leading sign and in capitals, #2471a3 as 2471A3; the sign is put back
        // when a colour is read, as above.
        added.ColorHex = color.name().mid(1).toUpper().toLatin1();
        added.Parent = from->Parent;
        change.Chosen[QString()] = chosen; // the open document
        // No paths and inEditor true: the change is confined to the editor's text and the code
        // list.
        runChange(host, change, what, {}, true);
    });
}

void AddCodeChangeCommands(TCommandHost &host, QMenu &menu)
{
    const auto add = [&](const QString &caption, const QString &name, Qt::Key key, void (*run)(TCommandHost &)) {
        QAction *a = menu.addAction(caption);
        a->setObjectName(name);
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | key));
        // The handler keeps a reference to host, which must therefore outlive the menu, but its
        // own copy of run. Without a code list the command does nothing.
        QObject::connect(a, &QAction::triggered, &menu, [&host, run] {
            if (TagIniFile)
                RunCommand([&] { run(host); });
        });
    };
    add(QStringLiteral("Rename Code…"), QStringLiteral("actRenameCode"), Qt::Key_T, renameCode);
    add(QStringLiteral("Merge Codes…"), QStringLiteral("actMergeCodes"), Qt::Key_G, mergeCodes);
    add(QStringLiteral("Move Code…"), QStringLiteral("actMoveCode"), Qt::Key_V, moveCode);
    add(QStringLiteral("Delete Code…"), QStringLiteral("actDeleteCode"), Qt::Key_L, deleteCode);
    add(QStringLiteral("Undo Last Change to Codes"), QStringLiteral("actUndoCodeChange"), Qt::Key_Z, undoLastChange);
    add(QStringLiteral("Auto Code within a Code…"), QStringLiteral("actAutoCodeWithin"), Qt::Key_W, AutoCodeWithinCommand);
}
