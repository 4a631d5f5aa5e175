#include "app/DocumentCommands.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include "editor/Backup.h"
#include "app/BusyWindow.h"
#include "app/CancelOffer.h"
#include "app/CommandHost.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "app/FindDialog.h"
#include "app/MemoCommands.h"
#include "app/WindowState.h"
#include "codelist/TagInfo.h"
#include "coding/Coloring.h"
#include "coding/Highlighter.h"
#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "formats/ImportedDocument.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "platform/Strings.h"
#include "formats/TextFile.h"

static void openDocument(TCommandHost &host, const QString &path)
{
    TRichEdit &editor = host.Editor();
    bool highlighted = false;
    TTextFileInfo info;
    int uncommented = 0; // comments with no text to hold them
    {
        // Reading and colouring let the window repaint, but nothing the user does
        // may reach the document or start another command meanwhile.
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Open File"));
        // Keys pressed right after the dialog's Return go nowhere: the window greys
        // once events are let in, and what was typed meanwhile is dropped at the end.
        // The bar repaints the status bar while the file goes in: the old path with
        // a "*" and "Unsaved" would show for a document that is only being loaded.
        const QSignalBlocker quiet(&editor);
        QList<TImportedComment> comments;
        // A long PDF can be stopped while it is read, before the open document goes.
        TCancelOffer cancel(&host.Window(), QStringLiteral("Open File"));
        // A coded RTF's colours are the code list's colouring, which is then shown.
        const bool plain = LoadDocument(editor, path, info, busy.Reporter(), &comments,
                                        [&](qint64, qint64) { cancel.Check(); },
                                        Tags.isEmpty() ? nullptr : std::make_unique<TColorer>(Tags));
        // A word processor's comments become memos on the same text.
        uncommented = PutComments(editor, comments);
        host.SetEncoding(info.encoding);
        highlighted = plain && !Tags.isEmpty();
        if (highlighted)
            HighlightTags(Tags, editor, busy.Reporter());
        editor.ClearUndo();
    }
    host.FocusEditor(); // the busy window took the focus away
    host.State().SetDocumentPath(path);
    host.DocumentOpened(path);
    // Saving over such a file would lose the rest of it: say so.
    if (const QString cut = NulCutMessage(path, info.nulLine); !cut.isEmpty())
        ShowMessage(cut);
    if (uncommented > 0)
        ShowMessage(UnplacedCommentsMessage(path, uncommented));
}

bool KeepsUnsavedWork(TCommandHost &host) { return ClosePrompt(host) == TPromptResult::Keep; }

bool IsOpenDocumentFile(TCommandHost &host, const QString &path)
{
    const QString open = host.State().DocumentPath();
    return !open.isEmpty() && QFileInfo(path) == QFileInfo(open);
}

void OpenDocumentCommand(TCommandHost &host)
{
    RunCommand([&] {
        TFileDialog &dialog = host.OpenDialog();
        dialog.InitialDir = StartDir();
        dialog.Filter = DocumentFilter;
        // Asked once a file is chosen, so that a cancelled dialog never asks.
        if (dialog.Execute() && !KeepsUnsavedWork(host))
            openDocument(host, dialog.FileName);
        host.UpdateCodeListCommand();
        host.State().SetStateWord(QStringLiteral("Doc"));
    });
    host.TextChangedByCommand();
}

void OpenDocumentFileCommand(TCommandHost &host, const QString &path)
{
    RunCommand([&] {
        openDocument(host, path);
        host.UpdateCodeListCommand();
        host.State().SetStateWord(QStringLiteral("Doc"));
    });
    host.TextChangedByCommand();
}

bool SaveCommand(TCommandHost &host)
{
    bool saved = false;
    RunCommand([&] {
        TWindowState &state = host.State();
        TFileDialog &dialog = host.SaveDialog();
        // The document's folder, unless files cannot be made there (the samples of
        // an installed program): then a folder the user can write to.
        const QString folder = FolderPart(state.DocumentPath());
        const QString writable = SaveDir(state.DocumentPath());
        dialog.InitialDir = folder.isEmpty() || QDir(writable) == QDir(folder) ? folder : writable;
        dialog.Filter = SaveFilter;
        // A Word, OpenDocument or PDF file is the coding's source, never its target:
        // the coded document is offered as RTF of the same name beside it, or under
        // "name (2).rtf" when that is taken (by the coding of a talk.docx beside this
        // talk.pdf, say), so that taking the offer never replaces a coded document.
        const QString source = IsImportedDocumentPath(state.DocumentPath()) ? state.DocumentPath() : QString();
        dialog.ProposedName =
            source.isEmpty() ? QString()
                             : FreeFileName(QDir(dialog.InitialDir).filePath(QFileInfo(source).completeBaseName() + ".rtf"));
        if (!source.isEmpty())
            dialog.FilterIndex = stRichText;
        if (!dialog.Execute())
            return;
        const int type = dialog.FilterIndex;
        const QString name = EnsureExtension(dialog.FileName, type == stRichText ? QStringLiteral(".rtf")
                                                                                 : QStringLiteral(".txt"));
        // Another file of that name may be someone's coded work: replacing it is asked
        // first (the document's own file is saved over as always).
        if (QFileInfo(name) != QFileInfo(state.DocumentPath()) && !MayReplace(&host.Window(), name))
            return;
        if (!ConfirmTextSave(host, type))
            return;
        if (type == stAnsiText) {
            const QString loss = AnsiSaveQuestion(host.Editor());
            if (!loss.isEmpty() && Confirm(&host.Window(), loss, true) != TAnswer::Yes)
                return;
        }
        if (!source.isEmpty() && QFileInfo(name) == QFileInfo(source)) {
            ShowMessage(QStringLiteral("\"%1\" is the document the text came from: save the coded document under "
                                       "another name.").arg(name));
            return;
        }
        QString reason;
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Save"));
        // A long document takes a while to write: let the busy window show first. A
        // short one is written before that paint could be seen (its bar still shows
        // if the writing takes long); the window would be painted twice for nothing.
        constexpr int longDocument = 2 << 20; // characters
        if (host.Editor().document()->characterCount() > longDocument)
            busy.Show();
        saved = SaveDocument(host.Editor(), name, type, &reason, busy.Reporter());
        busy.Idle();
        if (!saved) {
            // The "*" stays, so the close prompt still guards the unsaved work.
            // A file error names the file and the system's reason already.
            const QString where = reason.contains(name) ? QString() : QStringLiteral(" to \"%1\"").arg(name);
            ShowMessage(QStringLiteral("The document could not be saved%1.\n%2").arg(where, reason));
            return;
        }
        state.SetStateWord(QStringLiteral("Saved"));
        host.Backup().Saved(OwnBackupFile());
        const QString from = state.DocumentPath();
        state.SetDocumentPath(name);
        host.SetEncoding(type == stRichText ? RichTextEncoding
                         : type == stUnicodeText ? QStringLiteral("UTF-16LE")
                                                 : QString::fromLatin1(AnsiCodeSet()));
        host.DocumentSaved(from, name);
    });
    return saved;
}

TPromptResult ClosePrompt(TCommandHost &host)
{
    const TWindowState &state = host.State();
    // Without a code list only memos can have changed the document: they count too.
    if (!state.Unsaved())
        return TPromptResult::Discard;
    switch (Confirm(&host.Window(), QStringLiteral("Save the file?"))) {
    case TAnswer::Yes:
        return SaveCommand(host) ? TPromptResult::Saved : TPromptResult::Keep;
    case TAnswer::No:
        return TPromptResult::Discard;
    case TAnswer::Closed:
        break;
    }
    return TPromptResult::Keep;
}

void BackupTick(TCommandHost &host)
{
    RunCommand([&] {
        // The write goes on on a thread of its own; its end empties panel 0.
        // The place is looked up only for a backup that will be written.
        TBackup &backup = host.Backup();
        if (!IsBlank(host.State().DocumentPanel()) && backup.Due() &&
            backup.Tick(OwnBackupFile()))
            host.State().SetStateWord(QStringLiteral("backup"));
    });
}

void ShowFindCommand(TCommandHost &host)
{
    RunCommand([&] {
        QWidget &window = host.Window();
        const QPoint offset = host.Editor().mapTo(&window, QPoint(0, 0));
        host.FindDialog().ShowAt(window.mapToGlobal(offset + QPoint(100, 100)));
    });
}

void FindNextCommand(TCommandHost &host)
{
    RunCommand([&] {
        TRichEdit &editor = host.Editor();
        const TFindDialog &find = host.FindDialog();
        const int start = editor.SelLength() != 0 ? editor.SelStart() + editor.SelLength() : 0;
        const int length = editor.TextLength() - start;
        const QString what = find.FindText();
        const int pos = editor.FindText(what, start, length, find.MatchCase(), find.WholeWord());
        if (pos == -1)
            return;
        editor.setFocus();
        editor.Select(pos, int(what.size()));
        // The dialog must not hide what it found.
        QRect found = editor.cursorRect();
        found.setLeft(0);
        found.setRight(editor.viewport()->width());
        host.FindDialog().KeepClearOf(QRect(editor.viewport()->mapToGlobal(found.topLeft()), found.size()));
    });
}
