#include "coding/Highlighter.h"

#include <QElapsedTimer>
#include <QPointer>

#include <functional>

#include "coding/Coloring.h"
#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Progress.h"
#include "editor/RichEdit.h"
#include "platform/Strings.h"

namespace {

// Lets the window repaint and take input during a long pass, but not after every
// match: a few milliseconds apart keeps it as responsive at a fraction of the cost.
// The clock runs across passes: a run of many short passes (one per code) still
// lets messages in every few milliseconds.
class MessagePump {
public:
    explicit MessagePump(std::function<void()> also = {}) : also(std::move(also)) {}
    void operator()()
    {
        QElapsedTimer &clock = lastRun();
        if (!clock.isValid() || clock.elapsed() >= 15) {
            if (also)
                also();
            LetEventsIn();
            clock.start();
        }
    }

private:
    static QElapsedTimer &lastRun()
    {
        static QElapsedTimer clock;
        return clock;
    }
    std::function<void()> also;
};

int paintInterval = 100; // ms

} // namespace

void SetColoringPaintInterval(int ms) { paintInterval = ms; }

// where(position, length) hears how far the pass has come whenever messages run.
static int highlightPattern(TRichEdit &editorRef, const QString &pattern, TFontInfo fontInfo, bool apply,
                            bool caseSensitive, const std::function<void(qint64, qint64)> &where)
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
    MessagePump pump(where ? std::function<void()>([&] { where(re.MatchPos(0), text.size()); })
                           : std::function<void()>());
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

int HighlightPattern(TRichEdit &editor, const QString &pattern, TFontInfo fontInfo, bool apply, bool caseSensitive)
{
    return highlightPattern(editor, pattern, fontInfo, apply, caseSensitive, {});
}

void HighlightTags(TTagArray tags, TRichEdit &editor, const TProgress &progress)
{
    QPointer<TRichEdit> guard(&editor);
    auto colorer = std::make_unique<TColorer>(tags);
    // The search is short: the window paints only if it runs long (a huge
    // document), every tenth of a second (the busy window keeps input out). An
    // edit that got in meanwhile means searching its text again.
    int edits = 0;
    const QMetaObject::Connection counting = QObject::connect(&editor, &TRichEdit::Changed, [&edits] { ++edits; });
    QElapsedTimer sincePaint;
    sincePaint.start();
    colorer->Scan(editor.Text(), [&](qint64 done, qint64 total) {
        if (progress)
            progress(done, total);
        if (sincePaint.elapsed() >= paintInterval) {
            LetEventsIn();
            sincePaint.start();
        }
    });
    if (!guard)
        return;
    QObject::disconnect(counting);
    if (edits)
        colorer->Scan(editor.Text());
    const size_t faulty = colorer->Errors().size();
    editor.SetColoring(std::move(colorer));
    // Once for every code whose pattern the engine rejects; its segments stay plain.
    for (size_t i = 0; i < faulty; ++i)
        ShowMessage(QStringLiteral("Regular Expression Error!"));
    if (!guard)
        return;
    guard->Select(0, 0);
    guard->setFocus();
}
