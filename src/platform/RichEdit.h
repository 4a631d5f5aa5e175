#pragma once
// The document editor. Every position it reports or takes is an index into its
// whole text with every line break as the two characters CR LF, so that pattern
// matches, selections and find agree. Mapping between those indexes and the
// document's own positions costs O(log n), never a scan of the text.
#include <QString>
#include <QStringList>
#include <QTextEdit>

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TRichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichEdit(QWidget *parent = nullptr);

    // Whole text, line breaks as CR LF; kept until the next change of the text.
    QString Text() const;
    int TextLength() const;
    // Replaces the content with plain text in the default format (CR LF, CR, LF
    // all break lines). Does nothing when text equals Text().
    void SetText(const QString &text);
    void Clear();
    // Appends each line at the end, in the default format, followed by a break.
    void AppendLines(const QStringList &lines);
    // The text of the lines: every line followed by CR LF.
    QString LinesText() const;

    int SelStart() const;
    void SetSelStart(int index); // collapses the selection there
    int SelLength() const;
    void SetSelLength(int length); // from SelStart
    void Select(int start, int length);
    QString SelText() const;
    // Replaces the selection (or inserts at the caret) with plain text that takes the
    // format at the insertion point; the caret ends right after it.
    void SetSelText(const QString &text);

    // Attributes of the selection. These change formatting only, raise no Changed()
    // and stay out of the undo history.
    void SetSelColor(int colorNumber);
    void SetSelStyle(int styles); // TFontStyle bits, exactly this set
    void SetSelSize(int points);
    void SetSelFontName(const QString &name);
    // Default colour of new text (Open File sets black).
    void SetDefaultTextColor(int colorNumber);

    // First match of text in [start, start + length), or -1.
    int FindText(const QString &text, int start, int length, bool matchCase, bool wholeWord) const;

    // RTF, or 8-bit plain text when bytes are not RTF.
    void LoadRichText(const QByteArray &bytes);
    QByteArray SaveRichText() const;

    // Index mapping (CR LF index <-> document position).
    int DocPos(int index) const;
    int Index(int docPos) const;

signals:
    // The text changed (typing, deleting, pasting, program edits, loading);
    // formatting alone does not count.
    void Changed();
};
