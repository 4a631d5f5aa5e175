#pragma once
// Shows the coding of a document without touching its text: every coded segment in
// its code's colour, every tag mark ("<" up to the next ">") at 9 points.
#include <QByteArray>
#include <QString>

#include "codelist/TagInfo.h"
#include "platform/Progress.h"

class TRichEdit;

// Character attributes applied to pattern matches; empty, 0 or -1 leave an attribute
// unchanged.
struct TFontInfo {
    QByteArray Name;  // font face
    int Style = 0;    // TFontStyle bits; when not 0 the styles become exactly this set
    int Color = -1;   // colour number
    int Size = -1;    // points
};

// Applies fontInfo to every match of pattern in the editor and returns the number of
// matches. A pattern the engine rejects shows "Regular Expression Error!" and
// formats nothing.
int HighlightPattern(TRichEdit &editor, const QString &pattern, TFontInfo fontInfo, bool apply, bool caseSensitive);
// Shows every code's segments in colour and the tag marks small (the colouring
// stays with the editor and follows its edits), then puts the caret at the
// start. Takes its own copy of the list: a code list loaded meanwhile does not
// disturb a running pass.
// progress hears how far the run has come (patterns done and the place in the text).
void HighlightTags(TTagArray tags, TRichEdit &editor, const TProgress &progress = {});
// How long HighlightTags runs before it lets the window paint and take input, and
// then how often (between patterns): a pass shorter than this is not worth a paint.
// 100 ms unless set (a test makes every pass let input in).
void SetColoringPaintInterval(int ms);
