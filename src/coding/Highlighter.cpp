#include "coding/Highlighter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

#include "coding/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/RichEdit.h"
#include "platform/Strings.h"

namespace {

// Lets the window repaint and take input during a long pass, but not after every
// match: a few milliseconds apart keeps it as responsive at a fraction of the cost.
class MessagePump {
public:
    MessagePump() { clock.start(); }
    void operator()()
    {
        if (clock.elapsed() >= 15) {
            QCoreApplication::processEvents();
            clock.restart();
        }
    }

private:
    QElapsedTimer clock;
};

} // namespace

int HighlightPattern(TRichEdit &editorRef, const QString &pattern, TFontInfo fontInfo, bool apply, bool caseSensitive)
{
    QPointer<TRichEdit> editor(&editorRef);
    const QString text = editor->Text();
    if (IsBlank(pattern) || IsBlank(text))
        return 0;
    TRegExpr re(pattern, !caseSensitive);
    bool found;
    try {
        found = re.Exec(text);
    } catch (const ERegExpr &) {
        ShowMessage(QStringLiteral("Regular Expression Error!"));
        return 0;
    }
    const bool blankName = IsBlank(fontInfo.Name);
    const QString fontName = FromAnsi(fontInfo.Name);
    MessagePump pump;
    int count = 0;
    TFormatBatch batch(*editor);
    while (found) {
        pump();
        if (!editor) // the window went away meanwhile
            break;
        ++count;
        if (apply) {
            editor->Select(re.MatchPos(0), re.MatchLen(0));
            if (fontInfo.Color != -1)
                editor->SetSelColor(fontInfo.Color);
            if (fontInfo.Style != 0)
                editor->SetSelStyle(fontInfo.Style);
            if (fontInfo.Size != -1)
                editor->SetSelSize(fontInfo.Size);
            if (!blankName)
                editor->SetSelFontName(fontName);
        }
        found = re.ExecNext();
    }
    return count;
}

// Both passes in one batch: the view is laid out and scrolled once, at the end.
// False when the editor went away while messages were processed.
static bool highlightAll(const TTagArray &tags, QPointer<TRichEdit> editor)
{
    TFormatBatch batch(*editor);
    for (const TTagInfo &tag : tags) {
        if (IsBlank(tag.BeginTag))
            continue;
        TFontInfo codeFont;
        codeFont.Color = tag.Color;
        HighlightPattern(*editor, FromAnsi(tag.BeginTag + "(.*?)" + tag.EndTag), codeFont, true, false);
        if (!editor)
            return false;
    }
    TFontInfo markFont;
    markFont.Size = 9;
    HighlightPattern(*editor, QStringLiteral("<.*?>"), markFont, true, false);
    if (!editor)
        return false;
    editor->Select(0, 0);
    return true;
}

void HighlightTags(TTagArray tags, TRichEdit &editor)
{
    QPointer<TRichEdit> guard(&editor);
    if (highlightAll(tags, guard) && guard)
        guard->setFocus();
}
