#pragma once
// The document editor. Every position it reports or takes is an index into its
// whole text with every line break as the two characters CR LF, so that pattern
// matches, selections and find agree. Mapping between those indexes and the
// document's own positions costs O(log n), never a scan of the text.
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextCursor>

#include <memory>
#include <vector>

#include "platform/ColorRuns.h"
#include "platform/Progress.h"

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TEditLayout;

// Built on the plain-text editor, whose layout touches only the paragraphs an
// edit changes; it still shows every character's font, size, colour and style.
class TRichEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // Whole text, line breaks as CR LF; kept until the next change of the text.
    QString Text() const;
    int TextLength() const;
    // Replaces the content with plain text in the default format (CR LF, CR, LF
    // all break lines) and starts a fresh undo history, as loading does. Does
    // nothing when text equals Text().
    void SetText(const QString &text);
    // The same replacement as one step of the undo history (the step before stays
    // undoable); does nothing when text equals Text().
    void ReplaceAllText(const QString &text);
    // What Text() reports after SetText(text): every kind of line break as CR LF.
    static QString NormalizedText(const QString &text);
    // Whether every character of text in [from, to) is as NormalizedText leaves it,
    // given the characters next to it: a text that was so and changed only in such
    // stretches (each with a character either side) needs no normalizing.
    static bool NormalizedBetween(QStringView text, qsizetype from, qsizetype to);
    void Clear();
    // Appends each line at the end, in the default format, followed by a break;
    // after text without a final break the lines start on a new line. Filling an
    // empty editor is loading: it leaves nothing to undo. progress hears how many
    // characters have gone in.
    void AppendLines(const QStringList &lines, const TProgress &progress = {});
    // The text of the lines: every line followed by CR LF.
    QString LinesText() const;

    int SelStart() const;
    void SetSelStart(int index); // collapses the selection there
    int SelLength() const;
    void SetSelLength(int length); // from SelStart
    void Select(int start, int length);
    // Selects to show (a segment found elsewhere): while that selection stands, a
    // key or a paste never replaces it; the caret first goes to its end, where
    // typed text goes in and a deleting key does nothing else.
    void SelectToShow(int start, int length);
    QString SelText() const;
    // Replaces the selection (or inserts at the caret) with plain text in one
    // format: that of the selection's first character, or the caret's. Every kind
    // of line break in it becomes a paragraph break; the caret ends right after it.
    void SetSelText(const QString &text);

    // Attributes of the selection. These change formatting only, raise no Changed()
    // and add no undo step: they join the undo step of the last edit (so coding a
    // selection undoes as one step), or are not recorded when there is nothing to
    // undo. With nothing selected they set the format of what is typed next.
    void SetSelColor(int colorNumber);
    // Shows [start, start + length) in one colour at full size until the next
    // colouring of the whole text (what a coding by hand looks like until then).
    void HoldColor(int start, int length, int colorNumber);
    void SetSelStyle(int styles); // TFontStyle bits, exactly this set
    void SetSelSize(int points);
    void SetSelFontName(const QString &name);
    // Default colour of new text (Open File sets black).
    void SetDefaultTextColor(int colorNumber);

    // Undo and redo whole steps of the history: one typing run, one paste, one
    // program edit with the formatting that joined it. The formats come back as
    // they were, so nothing needs colouring afterwards. They raise Changed().
    // Ctrl+Z and Ctrl+Shift+Z in the editor come here.
    bool CanUndo() const;
    bool CanRedo() const;
    void Undo();
    void Redo();
    // Forgets every step, as a newly opened document does.
    void ClearUndo();

    // First match of text in [start, start + length), or -1.
    int FindText(const QString &text, int start, int length, bool matchCase, bool wholeWord) const;

    // RTF, or 8-bit plain text when bytes are not RTF. With coloring (a coded
    // document's colouring, not yet scanned), the colours and mark sizes it shows
    // exactly as the file does are left to it and it is shown: true then. Otherwise
    // the file's formats are kept whole and no colouring is shown.
    bool LoadRichText(const QByteArray &bytes, const TProgress &progress = {},
                      std::unique_ptr<TColorSource> coloring = nullptr);
    QByteArray SaveRichText() const;

    // Index mapping (CR LF index <-> document position). Out-of-range values clamp;
    // an index between a CR and its LF maps to the start of the next line.
    int DocPos(int index) const;
    int Index(int docPos) const;

    // The colouring shown over the document's own formats (the highlighter's): the
    // paragraphs get it when they are laid out or shown, it is never stored in the
    // document. source has coloured Text() already; the editor keeps it up to date
    // as the text changes, searching again only around each edit. A whole new text
    // put in by ReplaceAllText hides it until the next SetColouring; undo and redo
    // show it again on the text they bring back. Loading and Clear drop it.
    void SetColoring(std::unique_ptr<TColorSource> source);
    void ClearColoring();
    // The runs shown, or nullptr.
    const TColorRuns *Coloring() const;
    // The colouring over the document, for what writes it with its colours.
    const TColorOverlay *Overlay() const { return overlay; }
    // What the character at index looks like: its own format with the colouring
    // over it.
    QTextCharFormat EffectiveFormat(int index) const;

    // Text that carries a memo is shown with mark laid over its look (a quiet
    // underline): like the colouring, each paragraph gets it as it is laid out,
    // from its own formats, and it is never stored. Until set, none is shown.
    void SetMemoMark(const QTextCharFormat &mark);

    // Many selections and attribute changes in a row (the highlighter): between
    // Begin and End, selections are kept aside and shown only at the end, and the
    // view is neither laid out, scrolled nor repainted per change. Calls nest.
    // End with the selection where the view should stay: it is scrolled into view.
    void BeginFormatBatch();
    void EndFormatBatch();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;

signals:
    // The text changed (typing, deleting, pasting, program edits, loading);
    // formatting alone does not count.
    void Changed();
    // An undo or redo step is done (after its Changed()).
    void Stepped();

private:
    // True when a selection made to show is still the selection: it is then
    // collapsed to its end.
    bool leaveShownSelection();
    int shownAnchor = -1, shownPosition = -1;
    QTextCursor selection() const;
    void setSelection(const QTextCursor &c);
    QTextCharFormat defaultFormat() const;
    void replaceSelection(QTextCursor &c, const QString &text);
    void applyFormat(const QTextCharFormat &format);
    void formatEmptyDocument();
    void replaceAll(const QString &text, bool undoable);
    void undoRedo(bool back);
    void pauseLayout();
    void resumeLayout();
    void contentsChange(int position, int charsRemoved, int charsAdded);
    bool patchText(int position, int removed, int added, int &at, int &gone, int &come);
    // textKnown: the text after the change is already the kept one.
    void recolor(int position, int removed, int added, bool textKnown = false);
    void showColoring(bool show);
    // all: every paragraph's colouring may have changed, not only those in the stretch.
    void coloringChanged(int docFrom, int docTo, bool all = true);
    void flushLayoutFormats();
    // The paragraphs of [docFrom, docTo] get their shown formats again when next laid out.
    void restamp(int docFrom, int docTo);

    mutable QString cachedText;
    mutable bool textValid = false;
    QString redoText;    // the text the last undo of a whole new text took away
    QString steppedText; // what the redo under way brings back, if known
    bool stepping = false; // inside an undo or redo
    int formatting = 0; // inside our own attribute changes
    bool wholeTextChanged = false; // the last edit put in a whole new text
    int batchDepth = 0;
    QTextCursor batchCursor;
    QTextCursor joinedStep; // holds the last edit's undo step open for a batch
    bool batchUnrecorded = false; // a batch on a fresh history records nothing
    TEditLayout *editLayout = nullptr;
    TColorOverlay *overlay = nullptr;
    bool coloringStale = false; // edits went by while the colouring was hidden
    int batchDocPos(int index) const;
    // CR LF index of every paragraph's start and the document's length, for the
    // lookups of one batch; startsChars -1 until the first.
    mutable std::vector<int> blockStarts;
    mutable int startsChars = -1;
    mutable size_t startsHint = 0; // the paragraph of the last lookup
    QTextCharFormat colorFormat, sizeFormat; // the last ones asked for
    int colorFormatNumber = -2, sizeFormatPoints = -1;
    int layoutPaused = 0;
    int defaultColor = 0;
    QStringList fontFamilies;
};

// Holds a format batch open for its lifetime; safe if the editor goes away meanwhile.
class TFormatBatch {
public:
    explicit TFormatBatch(TRichEdit &editor) : edit(&editor) { editor.BeginFormatBatch(); }
    ~TFormatBatch()
    {
        if (edit)
            edit->EndFormatBatch();
    }
    TFormatBatch(const TFormatBatch &) = delete;
    TFormatBatch &operator=(const TFormatBatch &) = delete;

private:
    QPointer<TRichEdit> edit;
};
