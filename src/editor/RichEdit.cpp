#include "editor/RichEdit.h"

#include <QHash>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <climits>
#include <cmath>

#include "platform/ColorRuns.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"

namespace {

constexpr int kFontPoints = 14;

bool isBlockSeparator(QChar c)
{
    // Paragraph ends, and the frame marks that also end a block.
    return c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
}

// Every kind of line break becomes '\n', which the cursor turns into a paragraph break.
// Runs without a break are copied whole: documents are long, lines are short.
QString normalizeBreaks(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    qsizetype i = 0;
    while (i < n && in[i] != u'\r' && in[i] != QChar::LineSeparator)
        ++i;
    if (i == n)
        return text;
    QString out(n, Qt::Uninitialized);
    QChar *o = out.data();
    std::copy(in, in + i, o);
    qsizetype w = i;
    for (; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'\r') {
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
            o[w++] = u'\n';
        } else if (c == QChar::LineSeparator) {
            o[w++] = u'\n';
        } else {
            o[w++] = c;
        }
    }
    out.truncate(w);
    return out;
}

// Ideographs and kana carry no spaces between words, so each stands on its own
// and never joins a neighbour into one word.
bool isWordChar(char32_t c)
{
    if (c == '_')
        return true;
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return false;
    default:
        break;
    }
    if (QChar::isLetterOrNumber(c))
        return true;
    const auto cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining;
}

char32_t codePointBefore(QStringView t, qsizetype pos)
{
    if (pos <= 0)
        return 0;
    const QChar c = t[pos - 1];
    if (c.isLowSurrogate() && pos >= 2 && t[pos - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(t[pos - 2], c);
    return c.unicode();
}

char32_t codePointAt(QStringView t, qsizetype pos)
{
    if (pos >= t.size())
        return 0;
    const QChar c = t[pos];
    if (c.isHighSurrogate() && pos + 1 < t.size() && t[pos + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, t[pos + 1]);
    return c.unicode();
}

} // namespace

// The editor's layout, which can be told to let changes pass without laying
// anything out for a while and then forget all line breaking at once; the
// paragraphs in view are laid out again when they are painted.
class TEditLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    // The colouring, given to each paragraph just before it is laid out: a
    // paragraph whose stamp (its user state) is not the current generation gets
    // its formats again.
    const TColorOverlay *overlay = nullptr;
    // Laid over the text of memos, on top of the colouring.
    bool markMemos = false;
    QTextCharFormat memoMark;
    int generation = 0;
    void recolorAll() { generation = generation == INT_MAX ? 0 : generation + 1; }
    // Paragraphs whose colouring an edit changed beyond the paragraphs it touched:
    // laid out again right after the edit's own.
    int pendingFrom = -1, pendingTo = -1;

    void prepare(const QTextBlock &block) const
    {
        if (!block.isValid() || block.userState() == generation)
            return;
        QList<QTextLayout::FormatRange> ranges;
        // On a dark view, text in the document's default black is shown in the
        // palette's text colour; code colours given below take precedence.
        if (dark)
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                const QBrush brush = frag.charFormat().foreground();
                if (brush.style() == Qt::NoBrush || brush.color() == Qt::black) {
                    QTextCharFormat f;
                    f.setForeground(text);
                    ranges.append({frag.position() - block.position(), frag.length(), f});
                }
            }
        const TColorRuns *runs = overlay ? overlay->Shown() : nullptr;
        if (runs && !runs->empty()) {
            const int start = block.position() + block.blockNumber();
            const int end = start + block.length() - 1;
            for (size_t i = FirstRunAfter(*runs, start); i < runs->size() && (*runs)[i].start < end; ++i) {
                const TColorRun &r = (*runs)[i];
                const int from = std::max(r.start, start), to = std::min(r.end(), end);
                if (from < to)
                    ranges.append({from - start, to - from, shownFormatOf(r)});
            }
        }
        if (markMemos)
            for (const auto &[from, to] : MemoStretches(block))
                ranges.append({from, to - from, memoMark});
        QTextLayout *layout = block.layout();
        if (!ranges.isEmpty() || !layout->formats().isEmpty()) {
            layout->setFormats(ranges);
            // Qt counts that as a change of the paragraph, told with the next edit
            // unless flushed before (see TRichEdit::flushLayoutFormats).
            unflushedFrom = unflushedFrom < 0 ? block.position() : std::min(unflushedFrom, block.position());
            unflushedTo = std::max(unflushedTo, block.position() + block.length());
        }
        QTextBlock(block).setUserState(generation);
    }
    mutable int unflushedFrom = -1, unflushedTo = -1;
    bool flushing = false;

    QRectF blockBoundingRect(const QTextBlock &block) const override
    {
        prepare(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

    // The base colour of the view: on a dark one, code colours (chosen for white
    // paper) are shown lighter, in their own hue, so that they stay readable; the
    // file keeps the code's colour.
    void setBase(const QColor &base, const QColor &textColor)
    {
        dark = base.lightnessF() < 0.5;
        baseLuminance = luminance(base);
        // The memo mark's grey reads at 3:1 on any base.
        if (memoMark.underlineStyle() != QTextCharFormat::NoUnderline)
            memoMark.setUnderlineColor(ReadableGrey(base, 3.0));
        text = textColor;
        shown.clear();
    }
    QTextCharFormat shownFormatOf(const TColorRun &r) const
    {
        QTextCharFormat f = formatOf(r);
        if (dark && r.color != -1)
            f.setForeground(shownColor(r.color));
        return f;
    }
    QColor shownColor(int number) const
    {
        auto it = shown.find(number);
        if (it != shown.end())
            return *it;
        float h, sat, l, a;
        ColorFromNumber(number).getHslF(&h, &sat, &l, &a);
        // The least lightness in this hue that reads at 4.5:1 on the base; the
        // code's own lightness is then spread over what lies above it, so that
        // codes differing only in lightness (navy and blue) stay apart.
        float least = 0.0f;
        while (least < 1.0f && (luminance(QColor::fromHslF(h, sat, least)) + 0.05) / (baseLuminance + 0.05) < 4.5)
            least = std::min(1.0f, least + 0.01f);
        const QColor c = QColor::fromHslF(h, sat, least + (1.0f - least) * l);
        shown.insert(number, c);
        return c;
    }
    static double luminance(const QColor &c) { return Luminance(c); }
    bool dark = false;
    double baseLuminance = 1.0;
    QColor text;
    mutable QHash<int, QColor> shown;

    static QTextCharFormat formatOf(const TColorRun &r)
    {
        QTextCharFormat f;
        if (r.color != -1)
            f.setForeground(ColorFromNumber(r.color));
        if (r.mark)
            f.setFontPointSize(kTagMarkPoints);
        return f;
    }

    void pause() { ++paused; }
    void resume()
    {
        if (paused == 0 || --paused > 0 || !missed)
            return;
        missed = false;
        QPlainTextDocumentLayout::documentChanged(0, 0, document()->characterCount());
    }
    void documentChanged(int from, int charsRemoved, int charsAdded) override
    {
        if (flushing)
            return; // the paragraphs have their lines already
        if (!paused) {
            // Giving a paragraph its colouring drops its lines, so Qt measures its
            // "old" height on the new text and, finding it unchanged, repaints that
            // paragraph alone: the lines below stay where they were painted. The
            // height from before tells whether everything below must be repainted.
            const QTextBlock block = document()->findBlock(from);
            const QTextLayout *lines = block.isValid() ? block.layout() : nullptr;
            const qreal before = lines && lines->lineCount() > 0 ? lines->boundingRect().height() : -1;
            const int linesBefore = block.isValid() ? block.lineCount() : 0;
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            if (block.isValid() && (before >= 0 ? block.layout()->boundingRect().height() != before
                                                : block.lineCount() != linesBefore))
                emit update();
            if (pendingFrom >= 0) {
                const int f = pendingFrom, n = pendingTo - pendingFrom;
                pendingFrom = -1;
                QPlainTextDocumentLayout::documentChanged(f, n, n);
            }
            return;
        }
        pendingFrom = -1; // resuming lays everything out
        missed = true;
        // The view may still ask about any line meanwhile (a scroll, a resize, the
        // caret shown): a changed paragraph must not keep lines of its old text,
        // so it forgets them and is laid out afresh when asked.
        const QTextBlock last = document()->findBlock(from + charsAdded);
        for (QTextBlock b = document()->findBlock(from); b.isValid(); b = b.next()) {
            b.clearLayout();
            if (b.isVisible() && b.lineCount() == 0)
                b.setLineCount(1);
            if (b == last)
                break;
        }
    }

    // The block found by the last index lookup: lookups mostly come in ascending
    // order (a pass of matches), so the next one walks on from here.
    struct Hint {
        QTextBlock block;
        int number = 0;
        int index = 0; // CR LF index of the block's start
        int pos = 0;   // its document position
        int chars = -1;
        int blocks = -1;
    } hint;
    void forgetHint() { hint.chars = -1; }

private:
    int paused = 0;
    bool missed = false;
};

TRichEdit::TRichEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    auto *doc = new QTextDocument(this);
    editLayout = new TEditLayout(doc);
    overlay = new TColorOverlay(doc);
    editLayout->overlay = overlay;
    doc->setDocumentLayout(editLayout);
    setDocument(doc);

    fontFamilies = {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Droid Sans Fallback"),
                    QStringLiteral("Sans Serif")};
    QFont f;
    f.setFamilies(fontFamilies);
    f.setPointSize(kFontPoints);
    setFont(f);
    document()->setDefaultFont(f);
    defaultColor = NumberFromColor(palette().color(QPalette::Text));
    editLayout->setBase(palette().color(QPalette::Active, QPalette::Base), palette().color(QPalette::Active, QPalette::Text));

    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    formatEmptyDocument();

    connect(document(), &QTextDocument::contentsChange, this, &TRichEdit::contentsChange);
}

void TRichEdit::contentsChange(int position, int charsRemoved, int charsAdded)
{
    if (!formatting)
        editLayout->forgetHint();
    // Our own attribute changes come here too, with as many characters "removed"
    // as "added"; they leave the text alone.
    if (formatting || (charsRemoved == 0 && charsAdded == 0))
        return;
    if (position == 0 && charsAdded >= document()->characterCount() - 1)
        wholeTextChanged = true;
    if (!stepping)
        redoText = QString(); // a new edit: there is nothing to redo
    // Redo brings back the very text the undo took away.
    const bool known = stepping && wholeTextChanged && !steppedText.isNull();
    if (known) {
        cachedText = std::exchange(steppedText, QString());
        textValid = true;
    }
    if (overlay->Shown()) {
        recolor(position, charsRemoved, charsAdded, known);
    } else {
        coloringStale = coloringStale || overlay->source;
        textValid = false;
        cachedText = QString(); // a long document's text is not kept past its use
        // The memo marks of the paragraphs edited (recolour does it with the
        // colouring's); over a long stretch a new generation beats a walk.
        if (charsAdded > 64 * 1024)
            editLayout->recolorAll();
        else
            restamp(position, position + charsAdded);
    }
    emit Changed();
}

bool TRichEdit::patchText(int position, int removed, int added, int &at, int &gone, int &come)
{
    // A long change costs a new copy of the text anyway.
    if (!textValid || qint64(removed) + added > 256 * 1024)
        return false;
    const QTextDocument *doc = document();
    const int chars = doc->characterCount() - 1;
    position = std::clamp(position, 0, chars);
    // The paragraphs before the change are as they were: so is the index of its start.
    at = position + doc->findBlock(position).blockNumber();
    if (at > cachedText.size())
        return false;
    // What went, in the old text: each of its paragraph ends was a CR LF.
    const QChar *t = cachedText.constData();
    const qsizetype n = cachedText.size();
    qsizetype i = at;
    for (int left = removed; left > 0 && i < n; --left)
        i += t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n' ? 2 : 1;
    gone = int(i - at);
    const int end = std::clamp(position + added, position, chars);
    QString add;
    if (end > position) {
        QTextCursor c(document());
        c.setPosition(position);
        c.setPosition(end, QTextCursor::KeepAnchor);
        const QString raw = c.selectedText();
        add.reserve(raw.size() + 8);
        for (QChar ch : raw) {
            if (isBlockSeparator(ch))
                add.append(QLatin1String("\r\n"));
            else
                add.append(ch);
        }
    }
    come = int(add.size());
    cachedText.replace(at, gone, add);
    return true;
}

void TRichEdit::recolor(int position, int removed, int added, bool textKnown)
{
    int at = 0, gone = 0, come = 0;
    if (textKnown || !patchText(position, removed, added, at, gone, come)) {
        if (!textKnown) {
            textValid = false;
            cachedText = QString();
        }
        overlay->source->Scan(Text());
        editLayout->recolorAll();
        editLayout->pendingFrom = 0;
        editLayout->pendingTo = document()->characterCount();
        ++formatting;
        emit document()->contentsChange(0, editLayout->pendingTo, editLayout->pendingTo);
        --formatting;
        return;
    }
    const auto [lo, hi] = overlay->source->Update(cachedText, at, gone, come);
    const int docFrom = std::min(DocPos(lo), position);
    const int docTo = std::max(DocPos(hi), position + added);
    const QTextBlock first = document()->findBlock(docFrom);
    const QTextBlock last = document()->findBlock(docTo);
    restamp(docFrom, docTo);
    // The edit lays out the paragraphs it touched; others the colouring changed
    // (an end tag typed far from its begin tag) are laid out right after.
    const QTextBlock editFirst = document()->findBlock(position);
    const QTextBlock editLast = document()->findBlock(position + added);
    if (first.position() < editFirst.position() || last.position() > editLast.position()) {
        editLayout->pendingFrom = first.position();
        editLayout->pendingTo = last.position() + last.length();
    }
    // Whoever keeps a copy of the document's formats (the backup) hears of it.
    if (docFrom < position) {
        ++formatting;
        emit document()->contentsChange(docFrom, position - docFrom, position - docFrom);
        --formatting;
    }
}

void TRichEdit::restamp(int docFrom, int docTo)
{
    const QTextBlock last = document()->findBlock(docTo);
    for (QTextBlock b = document()->findBlock(docFrom); b.isValid(); b = b.next()) {
        b.setUserState(-1);
        if (b == last)
            break;
    }
}

void TRichEdit::flushLayoutFormats()
{
    // Giving a paragraph its formats leaves a change pending in the document,
    // which the next edit would carry along: a long stretch to search and back
    // up again for nothing. Told to the layout alone (which has laid those
    // paragraphs out already), it is gone. Only between edits: inside one, the
    // pending change is the edit's own.
    if (editLayout->unflushedFrom < 0 || batchDepth || layoutPaused)
        return;
    const int from = std::min(editLayout->unflushedFrom, document()->characterCount() - 1);
    const int to = std::min(editLayout->unflushedTo, document()->characterCount());
    editLayout->unflushedFrom = editLayout->unflushedTo = -1;
    editLayout->flushing = true;
    document()->markContentsDirty(from, std::max(to - from, 0));
    editLayout->flushing = false;
}

void TRichEdit::changeEvent(QEvent *e)
{
    QPlainTextEdit::changeEvent(e);
    if (e->type() == QEvent::PaletteChange) {
        editLayout->setBase(palette().color(QPalette::Active, QPalette::Base), palette().color(QPalette::Active, QPalette::Text));
        // Only the view changes: the document and its copies (the backup) do not.
        // Uncoded text takes the palette's colour too, so this is done with no
        // codes shown as well.
        editLayout->recolorAll();
        const int n = document()->characterCount() - 1;
        editLayout->documentChanged(0, n, n);
        viewport()->update();
    }
}

void TRichEdit::paintEvent(QPaintEvent *e)
{
    QPlainTextEdit::paintEvent(e);
    flushLayoutFormats();
}

void TRichEdit::coloringChanged(int docFrom, int docTo, bool all)
{
    if (all) {
        editLayout->recolorAll();
    } else {
        restamp(docFrom, docTo);
    }
    // Whoever keeps a copy of the document's formats (the backup) hears of it.
    const int n = docTo - docFrom;
    ++formatting;
    editLayout->documentChanged(docFrom, n, n);
    emit document()->contentsChange(docFrom, n, n);
    --formatting;
    viewport()->update();
}

void TRichEdit::showColoring(bool show)
{
    if (!overlay->source)
        show = false;
    if (show && coloringStale)
        overlay->source->Scan(Text());
    coloringStale = false;
    overlay->shown = show;
    coloringChanged(0, document()->characterCount() - 1);
}

void TRichEdit::SetColoring(std::unique_ptr<TColorSource> source)
{
    overlay->source = std::move(source);
    coloringStale = false;
    // The colouring follows every edit from the text, which is kept from now on.
    Text();
    showColoring(true);
}

void TRichEdit::ClearColoring()
{
    if (!overlay->source)
        return;
    overlay->source.reset();
    showColoring(false);
}

const TColorRuns *TRichEdit::Coloring() const { return overlay->Shown(); }

void TRichEdit::SetMemoMark(const QTextCharFormat &mark)
{
    editLayout->markMemos = true;
    editLayout->memoMark = mark;
    editLayout->memoMark.setUnderlineColor(ReadableGrey(palette().color(QPalette::Active, QPalette::Base), 3.0));
    editLayout->recolorAll();
    const int n = document()->characterCount() - 1;
    editLayout->documentChanged(0, n, n);
    viewport()->update();
}

QTextCharFormat TRichEdit::EffectiveFormat(int index) const
{
    QTextCursor c(document());
    const int p = DocPos(index);
    const int end = std::min(p + 1, document()->characterCount() - 1);
    c.setPosition(p);
    c.setPosition(end, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    if (const TColorRuns *runs = overlay->Shown()) {
        // The character whose format that is: at a paragraph's start the
        // paragraph's first one, as the cursor reports it.
        const QTextBlock b = document()->findBlock(end);
        const int at = Index(end == b.position() && b.length() > 1 ? end : std::max(end - 1, 0));
        const size_t i = FirstRunAfter(*runs, at);
        if (i < runs->size() && (*runs)[i].start <= at)
            f.merge(TEditLayout::formatOf((*runs)[i]));
    }
    return f;
}

QString TRichEdit::Text() const
{
    if (textValid)
        return cachedText;
    // Raw text keeps non-breaking spaces; only block ends turn into CR LF. The
    // stretches between breaks go over whole.
    const QString raw = document()->toRawText();
    const QChar *in = raw.constData();
    const qsizetype n = raw.size();
    QString out;
    out.reserve(n + n / 16 + 16);
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!isBlockSeparator(in[i]))
            continue;
        out.append(in + copied, i - copied);
        out.append(QLatin1String("\r\n"));
        copied = i + 1;
    }
    out.append(in + copied, n - copied);
    cachedText = out;
    textValid = true;
    return cachedText;
}

int TRichEdit::TextLength() const
{
    if (batchDepth && startsChars >= 0)
        return startsChars - 1 + int(blockStarts.size()) - 1;
    const QTextDocument *doc = document();
    return doc->characterCount() - 1 + doc->blockCount() - 1;
}

int TRichEdit::Index(int docPos) const
{
    const QTextDocument *doc = document();
    const int p = std::clamp(docPos, 0, doc->characterCount() - 1);
    return p + doc->findBlock(p).blockNumber();
}

int TRichEdit::batchDocPos(int index) const
{
    // A batch changes formats only: the table of where every paragraph starts, and
    // the length (which Qt counts by walking a tree), are taken once for it.
    const QTextDocument *doc = document();
    if (startsChars < 0) {
        blockStarts.clear();
        blockStarts.reserve(size_t(doc->blockCount()));
        int start = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            blockStarts.push_back(start);
            start += b.length() + 1;
        }
        startsChars = doc->characterCount();
        startsHint = 0;
    }
    const int i = std::clamp(index, 0, TextLength());
    // Lookups mostly ascend in small steps (a pass of matches): from the last
    // answer a few steps on, else a binary search.
    const size_t n = blockStarts.size();
    size_t b = startsHint < n && blockStarts[startsHint] <= i ? startsHint : n;
    for (int step = 0; b < n && b + 1 < n && blockStarts[b + 1] <= i; ++step)
        b = step < 8 ? b + 1 : n;
    if (b >= n)
        b = size_t(std::upper_bound(blockStarts.begin(), blockStarts.end(), i) - blockStarts.begin()) - 1;
    startsHint = b;
    const int start = blockStarts[b];
    const int length = b + 1 == n ? startsChars - (start - int(b)) : blockStarts[b + 1] - start - 1;
    return start - int(b) + std::min(i - start, length);
}

int TRichEdit::DocPos(int index) const
{
    if (batchDepth)
        return batchDocPos(index);
    const QTextDocument *doc = document();
    const int len = TextLength();
    const int i = std::clamp(index, 0, len);
    const int blocks = doc->blockCount();
    TEditLayout::Hint &hint = editLayout->hint;
    if (hint.chars == doc->characterCount() && hint.blocks == blocks && hint.block.isValid() && i >= hint.index) {
        // Walk on a few blocks from the last answer; farther away, search.
        TEditLayout::Hint h = hint;
        for (int step = 0; step < 64; ++step) {
            const int next = h.index + h.block.length() + 1;
            const QTextBlock nb = h.block.next();
            if (!nb.isValid() || next > i) {
                hint = h;
                return h.pos + std::min(i - h.index, h.block.length());
            }
            h.pos += h.block.length();
            h.block = nb;
            ++h.number;
            h.index = next;
        }
    }
    // Block b starts at index position(b) + b: find the last one at or before i.
    auto startOf = [doc](int b) { return doc->findBlockByNumber(b).position() + b; };
    int lo = 0;
    int hi = blocks - 1;
    // Guess from the share of the text before i, then widen until the answer is
    // bracketed: lines of similar length need only a few probes.
    const int guess = len ? int(qint64(i) * (blocks - 1) / len) : 0;
    if (startOf(guess) <= i) {
        lo = guess;
        for (int step = 1; lo < hi; step *= 2) {
            const int probe = std::min(lo + step, hi);
            if (startOf(probe) > i) {
                hi = probe - 1;
                break;
            }
            lo = probe;
        }
    } else {
        hi = guess - 1;
        for (int step = 1; lo < hi; step *= 2) {
            const int probe = std::max(hi - step + 1, lo);
            if (startOf(probe) <= i) {
                lo = probe;
                break;
            }
            hi = probe - 1;
        }
    }
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (startOf(mid) <= i)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock b = doc->findBlockByNumber(lo);
    const int offset = i - (b.position() + lo);
    hint = {b, lo, b.position() + lo, b.position(), doc->characterCount(), blocks};
    // offset == length() is the LF of the break: that is the next block's start.
    return b.position() + std::min(offset, b.length());
}

QTextCursor TRichEdit::selection() const { return batchDepth ? batchCursor : textCursor(); }

void TRichEdit::setSelection(const QTextCursor &c)
{
    if (batchDepth)
        batchCursor = c;
    else
        setTextCursor(c);
}

int TRichEdit::SelStart() const { return Index(selection().selectionStart()); }

int TRichEdit::SelLength() const
{
    const QTextCursor c = selection();
    return Index(c.selectionEnd()) - Index(c.selectionStart());
}

void TRichEdit::Select(int start, int length)
{
    const qint64 end = qint64(std::max(start, 0)) + std::max(length, 0);
    if (batchDepth) {
        // The batch's own cursor, moved in place: a copy would be a new cursor for
        // the document to keep track of, once per match. The batch holds one edit
        // open, inside which a cursor does not lay its paragraph out to find its
        // column (nothing in a batch needs that column).
        batchCursor.setPosition(DocPos(start));
        batchCursor.setPosition(DocPos(int(std::min<qint64>(end, TextLength()))), QTextCursor::KeepAnchor);
        return;
    }
    QTextCursor c = textCursor();
    c.setPosition(DocPos(start));
    c.setPosition(DocPos(int(std::min<qint64>(end, TextLength()))), QTextCursor::KeepAnchor);
    setTextCursor(c);
}

void TRichEdit::SelectToShow(int start, int length)
{
    Select(start, length);
    const QTextCursor c = textCursor();
    shownAnchor = c.anchor();
    shownPosition = c.position();
}

bool TRichEdit::leaveShownSelection()
{
    QTextCursor c = textCursor();
    const bool shown = c.hasSelection() && c.anchor() == shownAnchor && c.position() == shownPosition;
    shownAnchor = shownPosition = -1;
    if (!shown)
        return false;
    c.setPosition(c.selectionEnd());
    setTextCursor(c);
    return true;
}

void TRichEdit::SetSelStart(int index) { Select(index, 0); }

void TRichEdit::SetSelLength(int length) { Select(SelStart(), length); }

QString TRichEdit::SelText() const
{
    QString s = selection().selectedText();
    if (!s.contains(QChar::ParagraphSeparator) && !s.contains(QChar(0xFDD0)) && !s.contains(QChar(0xFDD1)))
        return s;
    QString out;
    out.reserve(s.size() + s.size() / 8);
    for (QChar c : s) {
        if (isBlockSeparator(c))
            out.append(QLatin1String("\r\n"));
        else
            out.append(c);
    }
    return out;
}

QTextCharFormat TRichEdit::defaultFormat() const
{
    QTextCharFormat f;
    f.setFontFamilies(fontFamilies);
    f.setFontPointSize(kFontPoints);
    f.setForeground(ColorFromNumber(defaultColor));
    return f;
}

void TRichEdit::replaceSelection(QTextCursor &c, const QString &text)
{
    flushLayoutFormats();
    // A replaced selection hands its first character's format on, as a word
    // processor does; a bare caret gives the format it would type with.
    QTextCharFormat format;
    if (c.hasSelection()) {
        QTextCursor first(document());
        first.setPosition(c.selectionStart());
        first.setPosition(c.selectionStart() + 1, QTextCursor::KeepAnchor);
        format = first.charFormat();
    } else {
        format = c.charFormat();
    }
    format.clearProperty(QTextFormat::ObjectType);
    c.beginEditBlock();
    c.removeSelectedText();
    c.insertText(normalizeBreaks(text), format);
    c.endEditBlock();
}

void TRichEdit::SetSelText(const QString &text)
{
    QTextCursor c = selection();
    replaceSelection(c, text);
    setSelection(c);
}

void TRichEdit::formatEmptyDocument()
{
    // The one empty paragraph's format is what the first typed character takes.
    ++formatting;
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    QTextCursor c(document());
    c.setBlockCharFormat(defaultFormat());
    c.setCharFormat(defaultFormat());
    document()->setUndoRedoEnabled(undo);
    --formatting;
    setSelection(c);
}

void TRichEdit::Clear()
{
    ClearColoring();
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    document()->clear();
    document()->setUndoRedoEnabled(undo);
    editLayout->forgetHint();
    formatEmptyDocument();
}

bool TRichEdit::NormalizedBetween(QStringView text, qsizetype from, qsizetype to)
{
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    for (qsizetype i = std::max<qsizetype>(from, 0), end = std::min(to, n); i < end; ++i) {
        const QChar c = in[i];
        if (c == u'\r') {
            if (i + 1 == n || in[i + 1] != u'\n')
                return false;
        } else if (c == u'\n') {
            if (i == 0 || in[i - 1] != u'\r')
                return false;
        } else if (c == QChar::LineSeparator || isBlockSeparator(c)) {
            return false;
        }
    }
    return true;
}

QString TRichEdit::NormalizedText(const QString &text)
{
    // Mostly the text is already so (every break a CR LF): then it is returned as is.
    const qsizetype n = text.size();
    const QChar *in = text.constData();
    bool normal = true;
    qsizetype breaks = 0; // after normalizing
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c.unicode() > 0x0D && c != QChar::LineSeparator && !isBlockSeparator(c))
            continue;
        if (c == u'\r') {
            ++breaks;
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
            else
                normal = false;
        } else if (c == u'\n' || c == QChar::LineSeparator || isBlockSeparator(c)) {
            ++breaks;
            normal = false;
        }
    }
    if (normal)
        return text;
    QString out(n + breaks, Qt::Uninitialized); // at most: every break may double
    QChar *o = out.data();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = in[i];
        if (c == u'\r' || c == u'\n' || c == QChar::LineSeparator || isBlockSeparator(c)) {
            if (c == u'\r' && i + 1 < n && in[i + 1] == u'\n')
                ++i;
            o[w++] = u'\r';
            o[w++] = u'\n';
        } else {
            o[w++] = c;
        }
    }
    out.truncate(w);
    return out;
}

void TRichEdit::SetText(const QString &newText) { replaceAll(newText, false); }

void TRichEdit::ReplaceAllText(const QString &newText) { replaceAll(newText, true); }

void TRichEdit::replaceAll(const QString &newText, bool undoable)
{
    if (newText == Text())
        return;
    // The colouring of the old text does not fit the new one: plain until the
    // next colouring (a reload forgets it).
    if (!undoable)
        ClearColoring();
    else if (overlay->shown)
        showColoring(false);
    // Like loading, a new whole text normally starts a fresh undo history.
    QTextDocument *doc = document();
    pauseLayout();
    const bool undo = doc->isUndoRedoEnabled();
    if (!undoable)
        doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.setBlockFormat(QTextBlockFormat());
    c.setBlockCharFormat(defaultFormat());
    c.insertText(normalizeBreaks(newText), defaultFormat());
    c.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    // The text is known: no need to read it back from the document.
    cachedText = NormalizedText(newText);
    textValid = true;
    c.setPosition(0);
    c.setCharFormat(defaultFormat());
    // The caret is shown on the new layout, not on what the paused one missed.
    resumeLayout();
    setSelection(c);
}

void TRichEdit::AppendLines(const QStringList &lines, const TProgress &progress)
{
    if (lines.isEmpty())
        return;
    QString add;
    const QString current = Text();
    // Lines start on a line of their own, even after text without a final break.
    if (!current.isEmpty() && !current.endsWith(QLatin1String("\r\n")))
        add.append('\n');
    for (const QString &line : lines)
        add.append(line).append('\n');
    // Filling an empty editor is loading, not an edit to undo.
    QTextDocument *doc = document();
    const bool load = current.isEmpty() && !doc->isUndoAvailable();
    if (load)
        ClearColoring();
    const bool undo = doc->isUndoRedoEnabled();
    pauseLayout();
    if (load)
        doc->setUndoRedoEnabled(false);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    // A long text goes in a few pieces, each ending with a line break, so that
    // progress can be told between them; the document is the same.
    const QString text = normalizeBreaks(add);
    add = QString();
    const qsizetype piece = progress ? std::max<qsizetype>(text.size() / 8, 256 * 1024) : text.size();
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = from + piece >= text.size() ? text.size() : text.indexOf(u'\n', from + piece) + 1;
        if (to <= 0)
            to = text.size();
        // The document copies what it inserts: a piece needs no copy of its own.
        c.insertText(QString::fromRawData(text.constData() + from, to - from), defaultFormat());
        from = to;
        if (progress)
            progress(from, text.size());
    }
    c.endEditBlock();
    if (load) {
        doc->setUndoRedoEnabled(undo);
        // The text just loaded is known: colouring and counting need not read it
        // back from the document.
        cachedText = NormalizedText(text);
        textValid = true;
    }
    resumeLayout();
}

QString TRichEdit::LinesText() const
{
    const QString t = Text();
    if (t.isEmpty() || t.endsWith(QLatin1String("\r\n")))
        return t;
    return t + QLatin1String("\r\n");
}

void TRichEdit::applyFormat(const QTextCharFormat &format)
{
    QTextCursor copy;
    QTextCursor &c = batchDepth ? batchCursor : (copy = textCursor());
    if (!c.hasSelection()) {
        c.mergeCharFormat(format); // the caret's format only; the document is untouched
        setSelection(c);
        return;
    }
    QTextDocument *doc = document();
    ++formatting;
    if (!joinedStep.isNull() || batchUnrecorded) {
        // The batch has already settled how its formats are recorded.
        c.mergeCharFormat(format);
    } else if (doc->isUndoAvailable()) {
        // Part of the last edit's undo step: no step of its own, history kept.
        c.joinPreviousEditBlock();
        c.mergeCharFormat(format);
        c.endEditBlock();
    } else {
        // Nothing to undo (a fresh document): no need to record anything.
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        c.mergeCharFormat(format);
        doc->setUndoRedoEnabled(undo);
    }
    --formatting;
}

void TRichEdit::SetSelColor(int colorNumber)
{
    // A pass of the highlighter sets one colour thousands of times: made once.
    if (colorFormatNumber != colorNumber) {
        colorFormat = QTextCharFormat();
        colorFormat.setForeground(ColorFromNumber(colorNumber));
        colorFormatNumber = colorNumber;
    }
    applyFormat(colorFormat);
}

void TRichEdit::HoldColor(int start, int length, int colorNumber)
{
    if (!overlay->Shown())
        return;
    const auto [lo, hi] = overlay->source->Hold(start, start + length, colorNumber);
    if (hi <= lo)
        return;
    coloringChanged(DocPos(lo), DocPos(hi), false);
}

void TRichEdit::SetSelStyle(int styles)
{
    QTextCharFormat f;
    f.setFontWeight(styles & fsBold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(styles & fsItalic);
    f.setFontUnderline(styles & fsUnderline);
    f.setFontStrikeOut(styles & fsStrikeOut);
    applyFormat(f);
}

void TRichEdit::SetSelSize(int points)
{
    if (points <= 0)
        return;
    if (sizeFormatPoints != points) {
        sizeFormat = QTextCharFormat();
        sizeFormat.setFontPointSize(points);
        sizeFormatPoints = points;
    }
    applyFormat(sizeFormat);
}

void TRichEdit::SetSelFontName(const QString &name)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{name});
    applyFormat(f);
}

void TRichEdit::SetDefaultTextColor(int colorNumber)
{
    defaultColor = colorNumber;
    if (document()->isEmpty()) {
        formatEmptyDocument();
        return;
    }
    QTextCursor c = selection();
    if (!c.hasSelection()) {
        QTextCharFormat f;
        f.setForeground(ColorFromNumber(colorNumber));
        c.mergeCharFormat(f);
        setSelection(c);
    }
}

int TRichEdit::FindText(const QString &what, int start, int length, bool matchCase, bool wholeWord) const
{
    if (what.isEmpty())
        return -1;
    const QString &t = Text();
    const qsizetype from = std::clamp<qsizetype>(start, 0, t.size());
    const qsizetype end = std::min<qsizetype>(from + std::max(length, 0), t.size());
    const QStringView window = QStringView(t).left(end);
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (qsizetype pos = window.indexOf(what, from, cs); pos >= 0; pos = window.indexOf(what, pos + 1, cs)) {
        if (!wholeWord)
            return int(pos);
        const qsizetype after = pos + what.size();
        const bool startsWord = isWordChar(codePointAt(t, pos));
        const bool endsWord = isWordChar(codePointBefore(t, after));
        if ((startsWord && isWordChar(codePointBefore(t, pos))) || (endsWord && isWordChar(codePointAt(t, after))))
            continue;
        return int(pos);
    }
    return -1;
}

bool TRichEdit::LoadRichText(const QByteArray &bytes, const TProgress &progress,
                             std::unique_ptr<TColorSource> coloring)
{
    QTextDocument *doc = document();
    const bool undo = doc->isUndoRedoEnabled();
    bool colored = false;
    QString text;
    {
        pauseLayout();
        doc->setUndoRedoEnabled(false);
        struct Restore {
            TRichEdit *edit;
            bool undo;
            ~Restore()
            {
                edit->document()->setUndoRedoEnabled(undo);
                edit->resumeLayout();
                edit->setSelection(QTextCursor(edit->document()));
            }
        } restore{this, undo};
        editLayout->forgetHint();
        ClearColoring();
        // Its document has one kind of line break only, so that every break is a CR LF
        // in the text.
        colored = ReadRtf(bytes, *doc, progress, coloring.get(), &text);
    }
    // The colours left out of the document are shown by the colouring, already
    // worked out from this text, which is the editor's text from now on.
    if (colored) {
        cachedText = std::move(text);
        textValid = true;
        SetColoring(std::move(coloring));
    }
    return colored;
}

QByteArray TRichEdit::SaveRichText() const { return WriteRtf(*document(), overlay); }

void TRichEdit::pauseLayout()
{
    if (layoutPaused++ > 0)
        return;
    viewport()->setUpdatesEnabled(false);
    editLayout->pause();
}

void TRichEdit::resumeLayout()
{
    if (layoutPaused == 0 || --layoutPaused > 0)
        return;
    editLayout->resume();
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
}

void TRichEdit::BeginFormatBatch()
{
    if (batchDepth++ > 0)
        return;
    startsChars = -1;
    batchCursor = textCursor();
    pauseLayout();
    // All of a batch's formats join the last edit's step at once, instead of
    // reopening that step for every change.
    if (document()->isUndoAvailable()) {
        joinedStep = QTextCursor(document());
        joinedStep.joinPreviousEditBlock();
    } else {
        if (document()->isUndoRedoEnabled()) {
            // Nothing to undo: switching recording off once costs nothing, per change a lot.
            document()->setUndoRedoEnabled(false);
            batchUnrecorded = true;
        }
        // One edit for the whole batch: the document and the views watching it hear
        // of the changes once, at the end, not once per change.
        joinedStep = QTextCursor(document());
        joinedStep.beginEditBlock();
    }
}

void TRichEdit::EndFormatBatch()
{
    if (batchDepth == 0 || --batchDepth > 0)
        return;
    startsChars = -1;
    const QTextCursor c = batchCursor;
    batchCursor = QTextCursor();
    if (!joinedStep.isNull()) {
        ++formatting;
        joinedStep.endEditBlock();
        joinedStep = QTextCursor();
        --formatting;
    }
    if (batchUnrecorded) {
        document()->setUndoRedoEnabled(true);
        batchUnrecorded = false;
    }
    resumeLayout();
    setTextCursor(c);
}

bool TRichEdit::CanUndo() const { return document()->isUndoAvailable(); }

bool TRichEdit::CanRedo() const { return document()->isRedoAvailable(); }

void TRichEdit::Undo() { undoRedo(true); }

void TRichEdit::Redo() { undoRedo(false); }

void TRichEdit::undoRedo(bool back)
{
    if (isReadOnly() || (back ? !CanUndo() : !CanRedo()))
        return;
    // A step may be a whole new text: lay it out once, not paragraph by paragraph.
    wholeTextChanged = false;
    // The text an undo of a whole new text takes away is kept for its redo, so
    // that redo need not read it back from the document.
    const QString before = textValid ? cachedText : QString();
    steppedText = back ? QString() : std::exchange(redoText, QString());
    stepping = true;
    pauseLayout();
    if (back)
        undo();
    else
        redo();
    stepping = false;
    steppedText = QString();
    redoText = back && wholeTextChanged ? before : QString();
    // The text brought back is coloured as the code list colours it.
    if (overlay->source && !overlay->shown)
        showColoring(true);
    resumeLayout();
    // The caret would land at the end of a whole new text (an Auto Code run): it
    // starts at its start, as the run itself left it.
    if (wholeTextChanged)
        setTextCursor(QTextCursor(document()));
    ensureCursorVisible();
    emit Stepped();
}

void TRichEdit::ClearUndo() { document()->clearUndoRedoStacks(); }

void TRichEdit::keyPressEvent(QKeyEvent *e)
{
    flushLayoutFormats();
    if (e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        undoRedo(e->matches(QKeySequence::Undo));
        e->accept();
        return;
    }
    // Reading a segment shown from elsewhere must not edit it away.
    const bool inserts = !e->text().isEmpty() && (e->text().front().isPrint() || e->key() == Qt::Key_Tab
                                                  || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter);
    const bool deletes = e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete || e->matches(QKeySequence::Cut)
                         || e->matches(QKeySequence::DeleteEndOfLine) || e->matches(QKeySequence::DeleteCompleteLine);
    if ((inserts || deletes) && leaveShownSelection() && deletes) {
        e->accept();
        return;
    }
    // Shift+Enter would put a line separator inside the paragraph; make it a
    // plain paragraph break so that every break in the text is a CR LF.
    if (e->matches(QKeySequence::InsertLineSeparator)) {
        QKeyEvent plain(e->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QPlainTextEdit::keyPressEvent(&plain);
        e->setAccepted(plain.isAccepted());
        return;
    }
    // Alt with a key is a command or nothing (a code's key, a menu's letter): one
    // that no command took must not type its character over the selection.
    if ((e->modifiers() & Qt::AltModifier) && !e->text().isEmpty()) {
        e->ignore();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const { return source->hasText(); }

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    // Pasted and dropped content comes in as plain text, without foreign formatting.
    if (!source->hasText() || isReadOnly())
        return;
    leaveShownSelection();
    QTextCursor c = textCursor();
    replaceSelection(c, source->text());
    setTextCursor(c);
    ensureCursorVisible();
}
