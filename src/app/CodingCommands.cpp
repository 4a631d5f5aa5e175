#include "app/CodingCommands.h"

#include <algorithm>
#include <functional>

#include <QFileInfo>
#include <QInputDialog>

#include "app/BusyWindow.h"
#include "app/CodeListEditor.h"
#include "app/CommandHost.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "app/TagViews.h"
#include "app/WindowState.h"
#include "codelist/TagInfo.h"
#include "coding/AutoCode.h"
#include "coding/Highlighter.h"
#include "coding/ManualCoding.h"
#include "platform/CodePage.h"
#include "formats/IniFile.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"
#include "editor/RichEdit.h"

// fresh: as Code List, a new start (the undo history cleared, the document no longer
// marked); else the list edited for the open document, which keeps both.
static void loadCodeList(TCommandHost &host, const QString &path, bool fresh = true)
{
    TRichEdit &editor = host.Editor();
    {
        // As in Open File: no input reaches the document or the views while the
        // list is read and the document coloured.
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Code List"));
        // Keys pressed right after the dialog's Return go nowhere: the window greys
        // once events are let in, and what was typed meanwhile is dropped at the end.
        editor.setEnabled(true);
        TagIniFile = std::make_unique<TIniFile>(path);
        // Views first lose what the old list gave them, so no button outlives its entry.
        host.ShowCodeList({}, {});
        ReadTagList(*TagIniFile, Tags);
        QList<QIcon> images;
        LoadTagImages(Tags, images);
        host.ShowCodeList(Tags, images);
        host.State().SetCodeListName(QFileInfo(path).fileName());
        HighlightTags(Tags, editor, busy.Reporter());
    }
    host.FocusEditor();
    host.CodeListReady();
    if (!fresh)
        return;
    // A new code list starts a fresh history, as a newly opened document does.
    editor.ClearUndo();
    host.State().SetStateWord(QStringLiteral("Doc"));
    // Only the mark the program appended goes; a "*" in the path stays.
    host.State().ClearUnsaved();
}

void CodeListCommand(TCommandHost &host)
{
    RunCommand([&] {
        TFileDialog &dialog = host.OpenDialog();
        dialog.InitialDir = StartDir();
        dialog.Filter = CodeListFilter;
        if (dialog.Execute())
            loadCodeList(host, dialog.FileName);
    });
}

void CodeListFileCommand(TCommandHost &host, const QString &path)
{
    RunCommand([&] { loadCodeList(host, path); });
}

void EditCodeListCommand(TCommandHost &host)
{
    RunCommand([&] {
        if (!TagIniFile)
            return;
        const QString path = TagIniFile->FileName();
        auto *editor = new TCodeListEditor(path, [&host] { return host.Editor().Text(); }, &host.Window());
        editor->setAttribute(Qt::WA_DeleteOnClose);
        // After the editor has closed: the loading lets events run, which may delete it.
        QObject::connect(
            editor, &QDialog::accepted, &host.Window(),
            [&host, path] { RunCommand([&] { loadCodeList(host, path, false); }); }, Qt::QueuedConnection);
        editor->open();
    });
}

void CodeSelectionCommand(TCommandHost &host, int index)
{
    RunCommand([&] {
        if (index < 0 || index >= Tags.size())
            return;
        TRichEdit &editor = host.Editor();
        const TTagInfo &tag = Tags[index];
        WrapSelection(editor, FromAnsi(tag.BeginTag), FromAnsi(tag.EndTag), tag.Color);
        host.FocusEditor();
    });
    host.TextChangedByCommand();
}

namespace {

// Runs an Auto Code over the open document (run puts the tags in, one undo step),
// with its memos kept on their text and the codes shown again.
void runAutoCode(TCommandHost &host, const std::function<void(TRichEdit &, std::vector<int> *)> &run)
{
    RunCommand([&] {
        TRichEdit &editor = host.Editor();
        {
            TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Auto Code"));
            // The replacement lets no events run: show the busy window first.
            busy.Show();
            // The whole text is replaced, and the memos with it: they go back on
            // their text, which the run only puts tags around, also when a faulty
            // pattern ends the run with the earlier codes' changes in the text.
            TMemosThroughRewrite memos(editor);
            try {
                run(editor, memos.Moved());
            } catch (...) {
                memos.PutBack(editor);
                throw;
            }
            memos.PutBack(editor);
            // No filling bar here: repainting it while the run's formats join its undo
            // step cost a fifth of the command on a long document.
            if (!Tags.isEmpty())
                HighlightTags(Tags, editor);
            host.EnableStatistics();
        }
        if (!Tags.isEmpty())
            host.FocusEditor();
    });
    host.TextChangedByCommand();
}

} // namespace

void CodeStretchesCommand(TCommandHost &host, const TTagInfo &tag, const std::vector<std::pair<int, int>> &stretches)
{
    runAutoCode(host, [&](TRichEdit &editor, std::vector<int> *moved) { CodeStretches(tag, stretches, editor, moved); });
}

void AutoCodeCommand(TCommandHost &host, const TSpeakerChoice *speakers)
{
    runAutoCode(host, [&](TRichEdit &editor, std::vector<int> *moved) { AutoTag(Tags, editor, moved, speakers); });
}

void AutoCodeWithinCommand(TCommandHost &host)
{
    QStringList patterned, all;
    QList<int> patternedAt, allAt;
    for (int i = 0; i < Tags.size(); ++i) {
        if (!IsCountedCode(Tags[i]))
            continue;
        all << FromAnsi(Tags[i].Name);
        allAt << i;
        if (!IsBlank(Tags[i].RegExpr)) {
            patterned << FromAnsi(Tags[i].Name);
            patternedAt << i;
        }
    }
    const QString title = QStringLiteral("Auto Code within a Code");
    if (patterned.isEmpty()) {
        ShowMessage(QStringLiteral("No code of the list has a pattern to Auto Code with."));
        return;
    }
    bool ok = false;
    const QString code = QInputDialog::getItem(&host.Window(), title, QStringLiteral("Auto Code with the pattern of:"),
                                               patterned, 0, false, &ok);
    if (!ok)
        return;
    const QString inside = QInputDialog::getItem(&host.Window(), title, QStringLiteral("Only inside the segments of:"),
                                                 all, 0, false, &ok);
    if (!ok)
        return;
    const TTagInfo tag = Tags[patternedAt[patterned.indexOf(code)]];
    const TTagInfo within = Tags[allAt[all.indexOf(inside)]];
    runAutoCode(host, [&](TRichEdit &editor, std::vector<int> *moved) {
        TRanges ranges;
        for (const TSegmentRange &r : SegmentRanges(editor.Text(), within))
            ranges.emplace_back(r.Begin, r.End);
        AutoTagWithin(tag, ranges, editor, moved);
    });
}

void AutoCodeForSpeakersCommand(TCommandHost &host)
{
    TSpeakerChoice choice{host.SpeakerPattern(), {}};
    bool chosen = false;
    RunCommand([&] {
        TSpeakerTurns turns(choice.Pattern);
        const QString text = host.Editor().Text();
        turns.Scan(text);
        QStringList names, notes;
        for (const TSpeakerInfo &s : SummarizeSpeakers(turns, text)) {
            names << s.Name;
            notes << QStringLiteral("%1 turns%2").arg(s.Turns).arg(s.Unlikely ? QStringLiteral(", ") + s.Why
                                                                              : QString());
        }
        if (names.isEmpty()) {
            ShowMessage(QStringLiteral("The document has no speakers' turns."));
            return;
        }
        choice.Speakers = names;
        chosen = Dialogs().ChooseSpeakers(&host.Window(), QStringLiteral("Auto Code for Speakers"), names, notes,
                                          choice.Speakers);
    });
    if (chosen)
        AutoCodeCommand(host, &choice);
}
