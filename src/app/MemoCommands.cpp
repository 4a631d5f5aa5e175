/*
 * Turns the user's answers about memos into edits of the editor's QTextDocument, and reports on
 * the memos it holds. Both editing commands look up the current memo, pass its text to the ask
 * callback, leave early on Cancel or an unchanged text, and otherwise write the change and mark
 * the document unsaved. MemoCommand gets CR LF indexes: it cuts the anchor text with them as they
 * are, but needs DocPos to turn them into document positions for a new memo. ConfirmTextSave and
 * MemosReportCommand only read memos.
 */
#include "app/MemoCommands.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include "app/BusyWindow.h"
#include "app/CommandHost.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "app/Reports.h"
#include "app/WindowState.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "platform/UserName.h"
#include "stats/MemoReport.h"

namespace {

// The memo "Memo…" edits on a range, if any.
const TMemoPlace *chosen(const QList<TMemoPlace> &memos, int start)
{
    // Points into the caller's list, which must outlive the result. With start 12, memos at 5
    // (length 20) and 10 (length 4) both cover it and the second wins; one at 8 with length 4 ends
    // before 12. Equal lengths keep the earlier one.
    const TMemoPlace *best = nullptr;
    for (const TMemoPlace &m : memos)
        if (m.Index <= start && start < m.Index + m.Length && (!best || m.Length < best->Length))
            best = &m;
    return best ? best : memos.isEmpty() ? nullptr : &memos.front();
}

} // namespace

bool MemoCommand(TCommandHost &host, int start, int length, const TMemoAsk &ask)
{
    TRichEdit &editor = host.Editor();
    QTextDocument &doc = *editor.document();
    const int from = editor.DocPos(start), to = editor.DocPos(start + std::max(length, 0));
    // A selection of line breaks alone is as good as none: it cannot hold a memo.
    const bool onText = HoldsText(doc, from, to);
    // Without text to hold a memo the range shrinks to the caret, so an existing memo there can
    // still be edited.
    const QList<TMemoPlace> memos = MemosOfRange(editor, start, onText ? length : 0);
    const TMemoPlace *memo = chosen(memos, start);
    if (!memo && !onText) {
        ShowMessage(QStringLiteral("Select the text for the memo first."));
        return false;
    }
    const QString text = editor.Text();
    const QString anchor = memo ? text.mid(memo->Index, memo->Length) : text.mid(start, length);
    const TMemoAnswer answer = ask(&host.Window(), anchor, memo ? memo->Memo.Text : QString(), memo != nullptr);
    switch (answer.action) {
    case TMemoAnswer::Cancel: return true;
    case TMemoAnswer::Save:
        // OK on the text as it was changes nothing, and makes no undo step.
        if (memo && answer.text == memo->Memo.Text)
            return true;
        // Without a memo here, the check above has made sure that the range holds text.
        if (memo)
            EditMemo(doc, memo->Memo.Id, answer.text);
        else
            AddMemo(doc, from, to, answer.text, UserName()); // as a word processor signs a comment
        break;
    case TMemoAnswer::Delete:
        if (memo)
            DeleteMemo(doc, memo->Memo.Id);
        break;
    }
    host.State().MarkUnsaved();
    host.EnableSave();
    return true;
}

void DocumentMemoCommand(TCommandHost &host, const TMemoAsk &ask)
{
    QTextDocument &doc = *host.Editor().document();
    const QString memo = DocumentMemo(doc);
    const TMemoAnswer answer = ask(&host.Window(), QString(), memo, !memo.isEmpty());
    if (answer.action == TMemoAnswer::Cancel)
        return;
    // An empty text stands for no document memo, so Delete is the same as storing an empty one.
    const QString now = answer.action == TMemoAnswer::Save ? answer.text : QString();
    if (now == memo)
        return;
    SetDocumentMemo(doc, now);
    host.State().MarkUnsaved();
    host.EnableSave();
}

bool ConfirmTextSave(TCommandHost &host, int type)
{
    if (type == stRichText || !HasMemos(*host.Editor().document()))
        return true;
    // Closing the question also stops the save, as only Yes passes.
    return Confirm(&host.Window(),
                   QStringLiteral("The document's memos cannot be kept in a text file. Save it as text anyway?"),
                   true) == TAnswer::Yes;
}

void MemosReportCommand(TCommandHost &host)
{
    RunCommand([&] {
        QElapsedTimer clock;
        clock.start();
        TRichEdit &editor = host.Editor();
        const QList<TMemoRow> rows = MemoRows(editor.Text(), AllMemos(editor), DocumentMemo(*editor.document()));
        if (rows.isEmpty()) {
            ShowMessage(QStringLiteral("The document has no memos."));
            return;
        }
        // Comes after the check for no rows, so the busy state begins only when there is a report
        // to write.
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Memos"));
        const QString report = OutputFile(QStringLiteral("memos.htm"));
        WriteMemoReport(rows, QFileInfo(host.State().DocumentPath()).fileName(), report);
        FinishReport(busy, clock, report, [&] { WriteMemoCsv(rows, OutputFile(QStringLiteral("memos.csv"))); });
    });
}
