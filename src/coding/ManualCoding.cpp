/*
 * Both functions insert text, then colour and hold exactly the stretch it covers, tags included,
 * and leave the caret behind it.
 */
#include "coding/ManualCoding.h"

#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"

void InsertTaggedText(TRichEdit &editor, const QString &text, int color)
{
    editor.SetSelText(text);
    // Lengths count each line break as CR LF, as the editor's positions do.
    const int length = int(text.size());
    // Counts back from the caret, which must stand after the insertion: at 15 after 5 characters,
    // start is 10.
    const int start = editor.SelStart() - length;
    editor.Select(start, length);
    editor.SetSelColor(color);
    editor.HoldColor(start, length, color);
    editor.Select(start + length, 0);
}

void WrapSelection(TRichEdit &editor, const QString &begin, const QString &end, int color)
{
    const int start = editor.SelStart(), length = editor.SelLength();
    InsertTagsAround(*editor.document(), editor.DocPos(start), editor.DocPos(start + length), begin, end);
    // The begin tag goes in at start, so the stretch still begins there: 3 + 10 + 4 covers 17.
    const int coded = int(begin.size()) + length + int(end.size());
    editor.Select(start, coded);
    editor.SetSelColor(color);
    editor.HoldColor(start, coded, color);
    editor.Select(start + coded, 0);
}
