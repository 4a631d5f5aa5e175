#include "coding/ManualCoding.h"

#include "platform/RichEdit.h"

void InsertTaggedText(TRichEdit &editor, const QString &text, int color)
{
    editor.SetSelText(text);
    // Lengths count each line break as CR LF, as the editor's positions do.
    const int length = int(text.size());
    const int start = editor.SelStart() - length;
    editor.Select(start, length);
    editor.SetSelColor(color);
    editor.Select(start + length, 0);
}
