/*
 * Turns the bytes of an OpenDocument text package into a TImportedDocument. Read() checks the
 * package, gathers the styles of styles.xml and then content.xml, and walks the body, sending
 * text, labels, tables, notes and comments to one TTextBuilder, whose Finish() gives the result.
 * Styles have to be known before the body is walked, because hiding and numbering are settled as a
 * paragraph is met. The element handlers call one another as the elements nest and share the open
 * lists, the counters and the white-space state; a box, note or comment sets the open lists aside
 * and puts them back.
 */
#include "formats/Odt.h"

#include <QHash>
#include <QStringList>
#include <QXmlStreamReader>

#include <array>
#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "platform/Errors.h"

namespace {

const QString Kind = QStringLiteral("an OpenDocument text (.odt)");

// Elements are told apart by namespace URI and local name, since the prefix is a file's own
// choice.
const QString TextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString TableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString DrawNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:drawing:1.0");
const QString OfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString StyleNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString DcNs = QStringLiteral("http://purl.org/dc/elements/1.1/");

constexpr int Levels = 10;
// Repeated rows and cells are written out in full, so a count from the file is held to this range:
// 5000 gives 1000, and 0 gives 1.
constexpr int RepeatLimit = 1000;

// An unset hidden or an empty listStyle means "ask the parent"; an empty parent ends the chain.
struct Style {
    QString parent;
    std::optional<bool> hidden;
    QString listStyle;
};

// A level the file does not define keeps these defaults: no bullet and an empty format, for which
// label() returns no text.
struct ListLevel {
    bool bullet = false;
    QString format; // ODF's num-format: "1", "a", "A", "i", "I", "" (no number) ...
    QString prefix, suffix;
    int displayLevels = 1;
    int start = 1;
};
using ListStyle = std::array<ListLevel, Levels>;

QStringView formatName(QStringView odf)
{
    if (odf == u"a")
        return u"lowerLetter";
    if (odf == u"A")
        return u"upperLetter";
    if (odf == u"i")
        return u"lowerRoman";
    if (odf == u"I")
        return u"upperRoman";
    if (odf.startsWith(u"一"))
        return u"chineseCounting";
    // Everything else lands here, "1" and unknown formats alike.
    return u"decimal";
}

// The current number at each level of a list; INT_MIN marks a level not counted yet, so that its
// next item takes the level's start value.
struct Counters {
    std::array<int, Levels> n;
    Counters() { n.fill(INT_MIN); }
};

// A handler given x at an element must use that element up, by Skip() or by looping until its
// children or content run out; otherwise the caller's loop loses its place. The one exception is
// bodyChild() returning false. An object serves one document, as its counters and open lists are
// never reset.
class OdtReader {
public:
    OdtReader(const QByteArray &bytes, const QString &fileName) : package(bytes, fileName, Kind) {}
    TImportedDocument Read();

private:
    void styles(TXmlPart &x, bool automatic);
    void listStyle(TXmlPart &x, ListStyle &levels);
    const Style *style(const QString &name) const;
    bool hiddenStyle(const QString &name) const;
    QString listStyleOf(const QString &paragraphStyle) const;
    QString label(const ListStyle &st, Counters &c, int level, int startValue);

    void body(TXmlPart &x);
    bool bodyChild(TXmlPart &x);
    void paragraph(TXmlPart &x, bool heading);
    void inlineContent(TXmlPart &x);
    void characters(QStringView s);
    void list(TXmlPart &x);
    void table(TXmlPart &x);
    void rows(TXmlPart &x);
    void row(TXmlPart &x);
    void frame(TXmlPart &x);
    void note(TXmlPart &x);
    void annotation(TXmlPart &x);

    TPackage package;
    TTextBuilder out;
    QHash<QString, Style> automaticStyles, commonStyles;
    QHash<QString, ListStyle> listStyles;
    ListStyle outline;
    Counters outlineCounters;

    // The lists open around the current paragraph.
    struct OpenList {
        // Shared, not copied: nested lists count in the same array as the outermost one, and a
        // later list may go on with it.
        std::shared_ptr<Counters> counters;
        QString style;
        // Counted from 0 and not limited here; paragraph() holds it to the last level when it asks
        // for a label.
        int level;
        bool itemPending = false; // the item's first paragraph takes the label
        int startValue = INT_MIN;
    };
    QList<OpenList> lists;
    QHash<QString, std::shared_ptr<Counters>> listsById, lastListByStyle;
    bool collapsible = true; // the last character written in this paragraph is a space from the XML
    int annotations = 0;
    int annotationDepth = 0;   // inside an annotation's own text
    QStringList nestedAnnotations; // keys of annotations in another one's text
};

void OdtReader::listStyle(TXmlPart &x, ListStyle &levels)
{
    while (x.NextChild()) {
        const QStringView n = x.Name();
        // The file counts levels from 1, the array from 0. A missing level gives -1 and is skipped
        // below.
        const int level = AttrNumber(x.Attr(u"level"), 0) - 1;
        if (level < 0 || level >= Levels) {
            x.Skip();
            continue;
        }
        ListLevel l;
        if (n == u"list-level-style-bullet" || n == u"list-level-style-image") {
            l.bullet = true;
        } else if (n == u"list-level-style-number" || n == u"outline-level-style") {
            l.format = x.Attr(u"num-format").toString();
            l.prefix = x.Attr(u"num-prefix").toString();
            l.suffix = x.Attr(u"num-suffix").toString();
            l.displayLevels = std::max(1, AttrNumber(x.Attr(u"display-levels"), 1));
            l.start = AttrNumber(x.Attr(u"start-value"), 1);
        }
        levels[size_t(level)] = l;
        x.Skip();
    }
}

void OdtReader::styles(TXmlPart &x, bool automatic)
{
    while (x.NextChild()) {
        const QStringView n = x.Name();
        if (n == u"style" && x.Namespace() == StyleNs) {
            Style s;
            const QString name = x.Attr(u"name").toString();
            s.parent = x.Attr(u"parent-style-name").toString();
            s.listStyle = x.Attr(u"list-style-name").toString();
            // This loop runs to the end of the style element, so no Skip() follows it. The style's
            // own attributes are read before it, as x then moves on to the children.
            while (x.NextChild()) {
                if (x.Name() == u"text-properties") {
                    const QStringView display = x.Attr(u"display");
                    // Three outcomes: "none" hides, another value shows even when the parent
                    // hides, and a missing attribute leaves the choice to the parent.
                    if (display == u"none")
                        s.hidden = true;
                    else if (!display.isEmpty())
                        s.hidden = false;
                }
                x.Skip();
            }
            (automatic ? automaticStyles : commonStyles).insert(name, s);
        } else if (n == u"list-style") {
            const QString name = x.Attr(u"name").toString();
            // The reference into the hash holds during the call because listStyle() adds no
            // entries to it.
            listStyle(x, listStyles[name]);
        } else if (n == u"outline-style") {
            listStyle(x, outline);
        } else {
            x.Skip();
        }
    }
}

const Style *OdtReader::style(const QString &name) const
{
    // Automatic styles come first, so one of them wins over a common style of the same name.
    auto it = automaticStyles.constFind(name);
    if (it != automaticStyles.cend())
        return &*it;
    it = commonStyles.constFind(name);
    return it != commonStyles.cend() ? &*it : nullptr;
}

bool OdtReader::hiddenStyle(const QString &name) const
{
    const Style *s = style(name);
    // The nearest style that says anything decides. The guard ends the walk after 32 steps, so
    // styles that name each other as parents cannot loop for ever; an unknown name counts as not
    // hidden.
    for (int guard = 0; s && guard < 32; ++guard) {
        if (s->hidden)
            return *s->hidden;
        s = s->parent.isEmpty() ? nullptr : style(s->parent);
    }
    return false;
}

QString OdtReader::listStyleOf(const QString &paragraphStyle) const
{
    const Style *s = style(paragraphStyle);
    for (int guard = 0; s && guard < 32; ++guard) {
        if (!s->listStyle.isEmpty())
            return s->listStyle;
        s = s->parent.isEmpty() ? nullptr : style(s->parent);
    }
    return QString();
}

// Advances the count at this level and returns the label's text. The count moves before the bullet
// and empty-format returns, so items without a visible number are counted too.
QString OdtReader::label(const ListStyle &st, Counters &c, int level, int startValue)
{
    const ListLevel &l = st[size_t(level)];
    auto &n = c.n;
    // An explicit start value wins; otherwise a level not counted yet takes its start, and a
    // counted one goes on to the next number.
    n[size_t(level)] = startValue != INT_MIN ? startValue : n[size_t(level)] == INT_MIN ? l.start : NextCount(n[size_t(level)]);
    // A new item restarts what is nested below it: after 1.1 and 1.2, item 2 is followed by 2.1,
    // not 2.3.
    for (int deeper = level + 1; deeper < Levels; ++deeper)
        n[size_t(deeper)] = INT_MIN;
    if (l.bullet)
        return QStringLiteral("•");
    if (l.format.isEmpty())
        return QString();
    QString numbers;
    // Joins the last displayLevels numbers with dots. At level 2 with displayLevels 2 and decimal
    // counts 2, 3, 1 the loop runs from 2 - 2 + 1 = 1 to 2 and gives "3.1"; a suffix "." makes it
    // "3.1.". The max() covers a displayLevels greater than the depth.
    for (int i = std::max(0, level - l.displayLevels + 1); i <= level; ++i) {
        if (!numbers.isEmpty())
            numbers += QLatin1Char('.');
        // An outer level that had no item yet shows its start value, without being counted by
        // this.
        const int value = n[size_t(i)] == INT_MIN ? st[size_t(i)].start : n[size_t(i)];
        // An outer level can lack a format, as bullet levels do; its number is then written in
        // decimal.
        numbers += FormatListNumber(value, formatName(st[size_t(i)].format.isEmpty() ? u"1" : QStringView(st[size_t(i)].format)));
    }
    return (l.prefix + numbers + l.suffix).trimmed();
}

// One element of the text's body; false when it is not a body element.
bool OdtReader::bodyChild(TXmlPart &x)
{
    // True means the element has been used up, even if it was skipped; false means x still stands
    // on it and the caller has to skip it.
    const QStringView ns = x.Namespace();
    const QStringView n = x.Name();
    if (ns == TextNs) {
        if (n == u"p" || n == u"h") {
            paragraph(x, n == u"h");
        } else if (n == u"list") {
            list(x);
        } else if (n == u"section") {
            const QStringView display = x.Attr(u"display");
            const bool hide = display == u"none" || (display == u"condition" && x.Attr(u"is-hidden") == u"true");
            if (hide)
                out.Hide();
            // A hidden section is walked all the same, so its list items and headings still move
            // the counters for what follows.
            body(x);
            if (hide)
                out.Unhide();
        } else if (n == u"index-body" || n == u"index-title" || n == u"numbered-paragraph" ||
                   n == u"table-of-content" || n == u"alphabetical-index" || n == u"illustration-index" ||
                   n == u"table-index" || n == u"object-index" || n == u"user-index" || n == u"bibliography") {
            body(x); // an index's source (its templates) is skipped as any unknown element
        } else {
            x.Skip(); // tracked-changes: the deleted text; declarations, soft page breaks
        }
        return true;
    }
    if (ns == TableNs && n == u"table") {
        table(x);
        return true;
    }
    if (ns == DrawNs) {
        frame(x);
        return true;
    }
    return false;
}

void OdtReader::body(TXmlPart &x)
{
    while (x.NextChild())
        if (!bodyChild(x))
            x.Skip();
}

void OdtReader::characters(QStringView s)
{
    // Spaces, tabs and line ends in the XML collapse to one space, none at a paragraph's start.
    QString chunk;
    chunk.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') {
            // The state lives in the object, so collapsing works across calls: "a " followed by a
            // span holding " b" gives "a b", with one space.
            if (!collapsible) {
                chunk.append(QLatin1Char(' '));
                collapsible = true;
            }
        } else {
            chunk.append(c);
            collapsible = false;
        }
    }
    out.Text(chunk);
}

void OdtReader::paragraph(TXmlPart &x, bool heading)
{
    const QString styleName = x.Attr(u"style-name").toString();
    const bool hide = hiddenStyle(styleName);
    // Counted from 0 here, from 1 in the file; -1 stands for an ordinary paragraph and fails the
    // range test below.
    const int outlineLevel = heading ? AttrNumber(x.Attr(u"outline-level"), 1) - 1 : -1;
    const bool listHeader = x.Attr(u"is-list-header") == u"true";
    if (hide)
        out.Hide();
    // Begun after Hide() and ended before Unhide(), so the paragraph's own start and end lie in
    // the hidden stretch.
    out.BeginParagraph();
    if (!lists.isEmpty() && lists.last().itemPending) {
        // This reference must not be used once inlineContent() runs: a frame, note or annotation
        // in the paragraph clears and reassigns lists.
        OpenList &l = lists.last();
        l.itemPending = false;
        // A list that names no style, itself or through its outer list, takes the one of the
        // paragraph's style or that style's parents.
        QString st = l.style.isEmpty() ? listStyleOf(styleName) : l.style;
        const auto it = listStyles.constFind(st);
        // An unknown list style gives a plain bullet and counts nothing. Lists nested deeper than
        // ten share the tenth level. The label is worked out for a hidden paragraph too, since
        // that is what advances the count.
        const QString text = it == listStyles.cend() ? QStringLiteral("•")
                                                       : label(*it, *l.counters, std::min(l.level, Levels - 1), l.startValue);
        if (!hide)
            out.SetLabel(text);
    } else if (lists.isEmpty() && outlineLevel >= 0 && outlineLevel < Levels && !listHeader &&
               !outline[size_t(outlineLevel)].format.isEmpty()) {
        // Headings outside lists are numbered by the outline style, with counters of their own
        // that lists do not touch.
        const QString text = label(outline, outlineCounters, outlineLevel, INT_MIN);
        if (!hide)
            out.SetLabel(text);
    }
    // A box, note or annotation within a paragraph brings paragraphs of its own, so the outer
    // paragraph's state is kept here and restored after the content.
    const bool outer = collapsible;
    collapsible = true;
    inlineContent(x);
    collapsible = outer;
    out.EndParagraph();
    if (hide)
        out.Unhide();
}

void OdtReader::inlineContent(TXmlPart &x)
{
    int t;
    // NextContent() gives 0 at the element's end and 2 for text; other values mean a child
    // element, which one of the branches below has to use up.
    while ((t = x.NextContent()) != 0) {
        if (t == 2) {
            characters(x.Text());
            continue;
        }
        const QStringView ns = x.Namespace();
        const QStringView n = x.Name();
        if (ns == TextNs) {
            if (n == u"s") {
                // A run of spaces; a file may ask for any number of them.
                out.Text(QString(std::clamp(AttrNumber(x.Attr(u"c"), 1), 1, 1 << 16), QLatin1Char(' ')));
                // These spaces are meant literally, so a space from the XML right after them is
                // kept as well.
                collapsible = false;
                x.Skip();
            } else if (n == u"tab") {
                out.Tab();
                collapsible = false;
                x.Skip();
            } else if (n == u"line-break") {
                out.LineBreak();
                // A new line begins like a paragraph: white space from the XML at its start is
                // dropped.
                collapsible = true;
                x.Skip();
            } else if (n == u"span") {
                const bool hide = hiddenStyle(x.Attr(u"style-name").toString());
                if (hide)
                    out.Hide();
                inlineContent(x);
                if (hide)
                    out.Unhide();
            } else if (n == u"note") {
                note(x);
                // The note's mark counts as a written character, so a space after it stays.
                collapsible = false;
            } else if (n == u"hidden-text") {
                if (x.Attr(u"is-hidden") != u"true")
                    characters(x.Attr(u"string-value"));
                x.Skip();
            } else if (n == u"ruby") {
                // Keeps the base text; the reading set above it is skipped.
                while (x.NextChild()) {
                    if (x.Name() == u"ruby-base")
                        inlineContent(x);
                    else
                        x.Skip();
                }
            } else if (n == u"number" || n == u"bookmark" || n == u"bookmark-start" || n == u"bookmark-end" ||
                       n == u"reference-mark" || n == u"reference-mark-start" || n == u"reference-mark-end" ||
                       n == u"soft-page-break" || n == u"change" || n == u"change-start" || n == u"change-end" ||
                       n == u"toc-mark" || n == u"toc-mark-start" || n == u"toc-mark-end" ||
                       n == u"alphabetical-index-mark" || n == u"alphabetical-index-mark-start" ||
                       n == u"alphabetical-index-mark-end" || n == u"user-index-mark" ||
                       n == u"user-index-mark-start" || n == u"user-index-mark-end") {
                // Marks without text of their own, and the written-out number of a heading or
                // item, which paragraph() works out itself.
                x.Skip();
            } else {
                inlineContent(x); // links, metadata, fields: their shown text is their content
            }
        } else if (ns == OfficeNs && n == u"annotation") {
            annotation(x);
        } else if (ns == OfficeNs && n == u"annotation-end") {
            // The name is the key that annotation() gave to CommentStart(), which ties the two
            // ends of the range together.
            out.CommentEnd(x.Attr(u"name").toString());
            x.Skip();
        } else if (ns == DrawNs) {
            frame(x);
        } else if (ns == StyleNs || ns == TableNs || ns == OfficeNs) {
            x.Skip();
        } else {
            // Elements of other namespaces are entered rather than skipped, so text inside them is
            // not lost.
            inlineContent(x);
        }
    }
}

void OdtReader::list(TXmlPart &x)
{
    OpenList l;
    l.style = x.Attr(u"style-name").toString();
    const QString id = x.Attr(u"id").toString();
    if (!lists.isEmpty()) {
        // A nested list counts in its parent's array one level deeper, which lets label() show the
        // outer numbers in "2.1".
        l.counters = lists.last().counters;
        l.level = lists.last().level + 1;
        if (l.style.isEmpty())
            l.style = lists.last().style;
    } else {
        l.level = 0;
        const QString continued = x.Attr(u"continue-list").toString();
        // An id not met yet gives a null pointer, as does a style without an earlier list below;
        // the list then gets fresh counters.
        if (!continued.isEmpty())
            l.counters = listsById.value(continued);
        else if (x.Attr(u"continue-numbering") == u"true")
            l.counters = lastListByStyle.value(l.style);
        if (!l.counters)
            l.counters = std::make_shared<Counters>();
        // Recorded for outermost lists, so that a later one of the same style can continue the
        // numbering.
        lastListByStyle.insert(l.style, l.counters);
    }
    if (!id.isEmpty())
        listsById.insert(id, l.counters);
    lists.append(l);
    while (x.NextChild()) {
        const QStringView n = x.Name();
        if (x.Namespace() == TextNs && (n == u"list-item" || n == u"list-header")) {
            // A list header gets no label. The entry is reached through lists.last() each time
            // because body() may grow or replace lists, which would invalidate a held reference.
            lists.last().itemPending = n == u"list-item";
            // INT_MIN stands for "no start value given", the same mark that label() tests.
            lists.last().startValue = AttrNumber(x.Attr(u"start-value"), INT_MIN);
            body(x);
            lists.last().itemPending = false;
        } else {
            x.Skip();
        }
    }
    lists.removeLast();
}

void OdtReader::table(TXmlPart &x)
{
    out.BeginTable();
    rows(x);
    out.EndTable();
}

void OdtReader::rows(TXmlPart &x)
{
    while (x.NextChild()) {
        const QStringView n = x.Name();
        if (x.Namespace() != TableNs)
            x.Skip();
        else if (n == u"table-row")
            row(x);
        else if (n == u"table-header-rows" || n == u"table-rows" || n == u"table-row-group")
            rows(x);
        else
            x.Skip();
    }
}

void OdtReader::row(TXmlPart &x)
{
    const int repeat = std::clamp(AttrNumber(x.Attr(u"number-rows-repeated"), 1), 1, RepeatLimit);
    // Taken before BeginRow(), so that Repeat() below copies the whole row and not just its cells.
    const qsizetype from = out.Position();
    out.BeginRow();
    int covered = 0; // covered cells that belong to the last cell's span
    while (x.NextChild()) {
        const QStringView n = x.Name();
        if (x.Namespace() != TableNs || (n != u"table-cell" && n != u"covered-table-cell")) {
            x.Skip();
            continue;
        }
        const int cells = std::clamp(AttrNumber(x.Attr(u"number-columns-repeated"), 1), 1, RepeatLimit);
        // A cell spanning 3 columns sets covered to 2, and the two covered cells after it are
        // dropped. A covered cell met while covered is 0, such as one under a row span from above,
        // is written as a cell of its own and keeps the columns in step.
        if (n == u"covered-table-cell" && covered > 0) {
            covered -= cells;
            x.Skip();
            continue;
        }
        covered = std::max(0, AttrNumber(x.Attr(u"number-columns-spanned"), 1) - 1);
        out.BeginCell();
        const qsizetype cellFrom = out.Position();
        body(x);
        // x has passed the cell by now, so repeats are written from its text; it is taken before
        // EndCell() to leave the cell's end out.
        const QString cellText = out.TextSince(cellFrom);
        out.EndCell();
        for (int i = 1; i < cells; ++i) {
            out.BeginCell();
            out.Text(cellText);
            out.EndCell();
        }
    }
    out.EndRow();
    // The row is already there once: a repeat of 3 asks for 2 more.
    out.Repeat(from, repeat - 1);
}

void OdtReader::frame(TXmlPart &x)
{
    // A frame's text box, a shape's own paragraphs; images, objects, titles and
    // descriptions carry no text of the document.
    const QStringView n = x.Name();
    if (n == u"image" || n == u"object" || n == u"object-ole" || n == u"enhanced-geometry") {
        x.Skip();
        return;
    }
    bool box = false;
    const auto outerLists = lists;
    // Text in the frame must not take the label of the list item around it. The saved copy keeps
    // itemPending, so a paragraph after the frame can still take it.
    lists.clear();
    while (x.NextChild()) {
        if (x.Namespace() == TextNs && (x.Name() == u"p" || x.Name() == u"h" || x.Name() == u"list")) {
            // A shape's own paragraphs share one box, opened at the first of them and closed after
            // the loop; a shape without any opens none.
            if (!box)
                out.BeginTextBox();
            box = true;
            bodyChild(x);
        } else if (x.Namespace() == DrawNs && x.Name() == u"text-box") {
            out.BeginTextBox();
            body(x);
            out.EndTextBox();
        } else if (x.Namespace() == DrawNs) {
            // Groups and links hold further shapes, each read in the same way.
            frame(x);
        } else {
            x.Skip();
        }
    }
    if (box)
        out.EndTextBox();
    lists = outerLists;
}

void OdtReader::note(TXmlPart &x)
{
    const auto outerLists = lists;
    lists.clear();
    while (x.NextChild()) {
        if (x.Name() == u"note-body") {
            // Asked for before BeginApart(), while the builder is still at the place in the text
            // that the note belongs to. Without a positive number the note's body is skipped.
            const int n = out.NoteMark();
            if (n > 0) {
                out.BeginApart(true);
                body(x);
                out.EndNote(n);
            } else {
                x.Skip();
            }
        } else {
            x.Skip(); // the citation: notes are numbered in the order they occur
        }
    }
    lists = outerLists;
}

void OdtReader::annotation(TXmlPart &x)
{
    QString key = x.Attr(u"name").toString();
    const bool named = !key.isEmpty();
    // Unnamed annotations get the keys "#1", "#2" and so on; having no name for an end mark to
    // refer to, they become points rather than ranges.
    if (!named)
        key = QStringLiteral("#%1").arg(++annotations);
    // One in another's text has its place where the outer one is, once that is read.
    if (annotationDepth > 0)
        nestedAnnotations.append(key);
    else if (named)
        out.CommentStart(key);
    else
        out.CommentPoint(key);
    QString author, date;
    const auto outerLists = lists;
    lists.clear();
    out.BeginApart(false);
    // Raised after this annotation has been placed and before its children are read, so that those
    // see themselves as nested.
    ++annotationDepth;
    while (x.NextChild()) {
        if (x.Namespace() == DcNs && x.Name() == u"creator")
            author = x.ElementText();
        else if (x.Namespace() == DcNs && x.Name() == u"date")
            date = x.ElementText();
        else if (!bodyChild(x))
            x.Skip();
    }
    --annotationDepth;
    out.AddComment(key, out.EndApartText(), author, date);
    // Back at the outermost annotation, the nested ones are placed at its position in the order
    // they were met: A holding B holding C places B, then C.
    if (annotationDepth == 0) {
        for (const QString &inner : std::as_const(nestedAnnotations))
            out.CommentPoint(inner);
        nestedAnnotations.clear();
    }
    lists = outerLists;
}

TImportedDocument OdtReader::Read()
{
    if (package.Contains(QStringLiteral("mimetype"))) {
        const QByteArray type = package.Read(QStringLiteral("mimetype")).trimmed();
        // A test of the beginning, so "application/vnd.oasis.opendocument.text-template" passes
        // too. A package without a mimetype entry is not refused here.
        if (!type.startsWith("application/vnd.oasis.opendocument.text"))
            throw EFileError(QStringLiteral("\"%1\" is not %2: it is \"%3\"")
                                 .arg(package.FileName(), Kind, QString::fromUtf8(type.left(80))));
    }
    // Looked at before any content is read, so the user gets this message rather than a complaint
    // about unreadable XML.
    if (package.Contains(QStringLiteral("META-INF/manifest.xml")) &&
        package.Read(QStringLiteral("META-INF/manifest.xml")).contains("encryption-data"))
        throw EFileError(QStringLiteral("\"%1\" is protected by a password: save it without one and open it again")
                             .arg(package.FileName()));
    if (package.Contains(QStringLiteral("styles.xml"))) {
        TXmlPart x(package.Read(QStringLiteral("styles.xml")), package.FileName(), QStringLiteral("styles.xml"));
        while (x.NextChild()) {
            if (x.Name() == u"styles")
                styles(x, false);
            else
                x.Skip(); // automatic styles and master pages here serve headers and footers
        }
    }
    const QString content = QStringLiteral("content.xml");
    TXmlPart x(package.Read(content), package.FileName(), content);
    if (x.Name() != u"document-content" || x.Namespace() != OfficeNs)
        x.Fail(QStringLiteral("is not an OpenDocument's content"));
    // Children are handled in file order, which relies on the format putting automatic-styles
    // before body.
    while (x.NextChild()) {
        if (x.Name() == u"automatic-styles") {
            styles(x, true);
        } else if (x.Name() == u"body") {
            while (x.NextChild()) {
                if (x.Name() == u"text")
                    body(x);
                else
                    x.Fail(QStringLiteral("holds no text document"));
            }
        } else {
            x.Skip();
        }
    }
    return out.Finish();
}

} // namespace

TImportedDocument ReadOdt(const QByteArray &bytes, const QString &fileName)
{
    // A new reader for each call, so no numbering or open list carries over from one document to
    // the next.
    OdtReader reader(bytes, fileName);
    return reader.Read();
}
