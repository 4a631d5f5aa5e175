#pragma once
#include <QString>

class TRichEdit;

// Replaces the selection with text (inserts it at the caret when nothing is selected),
// colours the inserted text and leaves the caret right after it. The coded text shows
// in that one colour, its tags at full size, until the next highlighting.
void InsertTaggedText(TRichEdit &editor, const QString &text, int color);
// Codes the selection: the end tag goes in after it and the begin tag before it, so
// the text itself stays as it was, memos included; colours the coded text and leaves
// the caret right after the end tag. The same document as InsertTaggedText with
// begin + selection + end, in one undo step.
void WrapSelection(TRichEdit &editor, const QString &begin, const QString &end, int color);
