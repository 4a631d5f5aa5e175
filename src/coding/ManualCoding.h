#pragma once
#include <QString>

class TRichEdit;

// Replaces the selection with text (inserts it at the caret when nothing is selected),
// colours the inserted text and leaves the caret right after it.
void InsertTaggedText(TRichEdit &editor, const QString &text, int color);
