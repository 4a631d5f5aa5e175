/*
 * Turns the bytes of a .docx package into an imported document by streaming its XML parts into a
 * text builder. Relationships locate the parts; styles and numbering are loaded first, because
 * labels and hidden text are decided while paragraphs go by. The body walk goes from blocks to
 * paragraphs, runs and drawings, where text boxes lead back to blocks, and gathers the note
 * references that decide which notes are read afterwards. All handlers share one XML cursor: each
 * must use up the element it is given, by Skip or by calling NextChild until it returns false.
 */
#include "formats/Docx.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <array>
#include <climits>
#include <optional>

namespace {

const QString Kind = QStringLiteral("a Word document (.docx)");

// Accepts the Transitional and the Strict namespace, so both kinds of file take the same path;
// isMath does the same for formulas.
bool isW(QStringView ns)
{
    return ns == u"http://schemas.openxmlformats.org/wordprocessingml/2006/main" ||
           ns == u"http://purl.oclc.org/ooxml/wordprocessingml/main";
}
bool isMath(QStringView ns)
{
    return ns == u"http://schemas.openxmlformats.org/officeDocument/2006/math" ||
           ns == u"http://purl.oclc.org/ooxml/officeDocument/math";
}
bool isMc(QStringView ns) { return ns == u"http://schemas.openxmlformats.org/markup-compatibility/2006"; }

// w:val="false"/"0"/"off" turns a toggle off; no value or anything else turns it on.
bool toggle(QStringView v) { return !(v == u"0" || v == u"false" || v == u"off"); }

// What a style contributes to the text: its parent, hidden text and list membership. An unset
// vanish sends the search on to basedOn, while an explicit false ends it.
struct Style {
    QString basedOn;
    std::optional<bool> vanish;
    QString numId;
    // -1 means the style names no level; a parent style may, and failing that paragraph() uses
    // level 0.
    int ilvl = -1;
};

struct Level {
    int start = 1;
    QString format = QStringLiteral("decimal");
    QString text;
    bool legal = false;
    // From lvlRestart: -1 when absent (any shallower item restarts the level), 0 when the level
    // never restarts, k when only an item of the first k levels restarts it.
    int restart = -1;
    bool noSuffix = false;
};

// The shared definition behind list instances, its levels indexed by ilvl 0 to 8. With
// numStyleLink set, label() takes the levels from the list of that style instead.
struct AbstractNum {
    std::array<Level, 9> levels;
    QString numStyleLink;
};

// A list instance, which paragraphs name by numId. Its overrides are keyed by level and win over
// the abstract list's own values.
struct Num {
    QString abstractId;
    QHash<int, int> startOverride;
    QHash<int, Level> levelOverride;
};

// The relationships of a part: id -> target, and the target of each known type.
struct Relations {
    QHash<QString, QString> byType; // last path segment of the type -> target
};

// Turns a relationship target into a package path without a leading slash. With base
// "word/document.xml", "styles.xml" gives "word/styles.xml", "../custom/a.xml" gives
// "custom/a.xml" and "/word/a.xml" gives "word/a.xml".
QString resolveTarget(const QString &base, QString target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QString dir = base.left(base.lastIndexOf(QLatin1Char('/')) + 1);
    while (target.startsWith(QLatin1String("../"))) {
        target = target.mid(3);
        // The search starts at size() - 2 to pass over the slash that ends dir; with no slash
        // before it, dir becomes empty, the package root.
        dir = dir.left(dir.lastIndexOf(QLatin1Char('/'), dir.size() - 2) + 1);
    }
    return dir + target;
}

class DocxReader {
public:
    DocxReader(const QByteArray &bytes, const QString &fileName) : package(bytes, fileName, Kind) {}
    TImportedDocument Read();

private:
    Relations relations(const QString &relsPath, const QString &base);
    void readStyles(const QString &part);
    void readNumbering(const QString &part);
    QString label(const QString &numId, int ilvl);
    void readNotes(const QString &part, bool endnotes);
    void readComments(const QString &part);

    void block(TXmlPart &x);
    void blockChild(TXmlPart &x);
    void cells(TXmlPart &x);
    void paragraph(TXmlPart &x);
    void inlineContent(TXmlPart &x);
    void inlineChild(TXmlPart &x);
    void run(TXmlPart &x);
    void table(TXmlPart &x);
    void row(TXmlPart &x);
    void graphic(TXmlPart &x);
    void math(TXmlPart &x);
    void commentAnchor(TXmlPart &x);
    bool styleHidden(const QString &id) const;
    bool inFieldCode() const { return fieldCodes > 0; }

    TPackage package;
    TTextBuilder out;
    QHash<QString, Style> styles;
    QHash<QString, AbstractNum> abstracts;
    QHash<QString, Num> nums;
    // INT_MIN marks a level not counted yet (n) or without an override in force (start); 0 would
    // not do, as a list may start at 0.
    struct Count {
        std::array<int, 9> n, start;
        QSet<QString> applied; // list instances whose start overrides are in force
        Count() { n.fill(INT_MIN); start.fill(INT_MIN); }
    };
    QHash<QString, Count> counters; // by abstract list
    QString paragraphStyle; // of the paragraph being read
    QList<bool> fields;     // open fields: true while in the field's code
    // Equals the number of true entries in fields and must change together with them, so that
    // inFieldCode() holds while any enclosing field is still in its code.
    int fieldCodes = 0;
    // Footnotes and endnotes have separate id ranges, so an id is only unique together with the
    // flag. n is the builder's mark to which the note's text is later tied.
    struct NoteRef {
        bool endnote;
        QString id;
        int n;
    };
    QList<NoteRef> noteRefs;
};

// A missing relationships part gives an empty map, so callers get empty targets and fall back or
// leave the part out.
Relations DocxReader::relations(const QString &relsPath, const QString &base)
{
    Relations r;
    if (!package.Contains(relsPath))
        return r;
    TXmlPart x(package.Read(relsPath), package.FileName(), relsPath);
    while (x.NextChild()) {
        // External targets lie outside the package and cannot be read as parts.
        if (x.Name() == u"Relationship" && x.Attr(u"TargetMode") != u"External") {
            const QStringView type = x.Attr(u"Type");
            // Keeping just the last segment, such as "styles", makes the Transitional and Strict
            // type addresses share a key. The first relationship of a type wins.
            const QString key = type.mid(type.lastIndexOf(u'/') + 1).toString();
            if (!r.byType.contains(key))
                r.byType.insert(key, resolveTarget(base, x.Attr(u"Target").toString()));
        }
        x.Skip();
    }
    return r;
}

// Fills one hash with styles of all kinds, keyed by styleId. Parents are not resolved here, since
// basedOn may name a style that comes later in the part; lookups follow the chain instead.
void DocxReader::readStyles(const QString &part)
{
    TXmlPart x(package.Read(part), package.FileName(), part);
    while (x.NextChild()) {
        if (!(isW(x.Namespace()) && x.Name() == u"style")) {
            x.Skip();
            continue;
        }
        const QString id = x.Attr(u"styleId").toString();
        Style s;
        while (x.NextChild()) {
            const QStringView n = x.Name();
            if (n == u"basedOn") {
                s.basedOn = x.Attr(u"val").toString();
                x.Skip();
            } else if (n == u"rPr") {
                while (x.NextChild()) {
                    if (x.Name() == u"vanish")
                        s.vanish = toggle(x.Attr(u"val"));
                    x.Skip();
                }
            } else if (n == u"pPr") {
                while (x.NextChild()) {
                    if (x.Name() == u"numPr") {
                        while (x.NextChild()) {
                            if (x.Name() == u"numId")
                                s.numId = x.Attr(u"val").toString();
                            else if (x.Name() == u"ilvl")
                                s.ilvl = AttrNumber(x.Attr(u"val"), 0);
                            x.Skip();
                        }
                    } else {
                        x.Skip();
                    }
                }
            } else {
                x.Skip();
            }
        }
        styles.insert(id, s);
    }
}

// The nearest style with a vanish setting decides: one that switches it off shows its text even if
// its parent is hidden. An unknown style, or a chain without the setting, counts as visible.
bool DocxReader::styleHidden(const QString &id) const
{
    QString cur = id;
    // The bound ends the walk when styles are based on each other in a circle.
    for (int guard = 0; guard < 32 && !cur.isEmpty(); ++guard) {
        const auto it = styles.constFind(cur);
        if (it == styles.cend())
            return false;
        if (it->vanish)
            return *it->vanish;
        cur = it->basedOn;
    }
    return false;
}

// Shared by abstract lists and level overrides. Children that are absent leave the defaults of
// Level in place, and the whole lvl element is used up on return.
Level readLevel(TXmlPart &x)
{
    Level l;
    while (x.NextChild()) {
        const QStringView n = x.Name();
        const QStringView v = x.Attr(u"val");
        if (n == u"start")
            l.start = AttrNumber(v, 1);
        else if (n == u"numFmt")
            l.format = v.toString();
        else if (n == u"lvlText")
            l.text = v.toString();
        else if (n == u"isLgl")
            l.legal = toggle(v);
        else if (n == u"lvlRestart")
            l.restart = AttrNumber(v, -1);
        else if (n == u"suff")
            l.noSuffix = v == u"nothing";
        x.Skip();
    }
    return l;
}

void DocxReader::readNumbering(const QString &part)
{
    TXmlPart x(package.Read(part), package.FileName(), part);
    while (x.NextChild()) {
        const QStringView n = x.Name();
        if (n == u"abstractNum") {
            const QString id = x.Attr(u"abstractNumId").toString();
            AbstractNum a;
            while (x.NextChild()) {
                if (x.Name() == u"lvl") {
                    // The level number has to be taken before readLevel moves the cursor off this
                    // element's attributes.
                    const int i = AttrNumber(x.Attr(u"ilvl"), -1);
                    const Level l = readLevel(x);
                    // Out-of-range levels are still read to the end, to keep the cursor in step,
                    // but not stored.
                    if (i >= 0 && i < 9)
                        a.levels[size_t(i)] = l;
                } else {
                    if (x.Name() == u"numStyleLink")
                        a.numStyleLink = x.Attr(u"val").toString();
                    x.Skip();
                }
            }
            abstracts.insert(id, a);
        } else if (n == u"num") {
            const QString id = x.Attr(u"numId").toString();
            Num num;
            while (x.NextChild()) {
                if (x.Name() == u"abstractNumId") {
                    num.abstractId = x.Attr(u"val").toString();
                    x.Skip();
                } else if (x.Name() == u"lvlOverride") {
                    // A missing or odd ilvl needs no check here: label() only looks up levels 0 to
                    // 8, so an override stored under -1 is never found.
                    const int i = AttrNumber(x.Attr(u"ilvl"), -1);
                    while (x.NextChild()) {
                        if (x.Name() == u"startOverride") {
                            num.startOverride.insert(i, AttrNumber(x.Attr(u"val"), 1));
                            x.Skip();
                        } else if (x.Name() == u"lvl") {
                            // readLevel has already used up the element, so a Skip here would lose
                            // the place.
                            num.levelOverride.insert(i, readLevel(x));
                        } else {
                            x.Skip();
                        }
                    }
                } else {
                    x.Skip();
                }
            }
            nums.insert(id, num);
        } else {
            x.Skip();
        }
    }
}

// The label a numbered paragraph shows, counting on from the list's earlier items.
QString DocxReader::label(const QString &numId, int ilvl)
{
    // The array accesses below rely on this range check. An unknown numId gives no label and
    // touches no counter.
    if (ilvl < 0 || ilvl > 8 || !nums.contains(numId))
        return QString();
    const Num &num = nums[numId];
    QString absId = num.abstractId;
    // A list that takes its levels from a numbering style.
    for (int guard = 0; guard < 4 && abstracts.contains(absId) && !abstracts[absId].numStyleLink.isEmpty(); ++guard) {
        // The link names a style, the style's numId an instance, and that instance the abstract
        // list with the real levels. The hops are limited in case the links form a circle.
        const Style st = styles.value(abstracts[absId].numStyleLink);
        // Testing first keeps the [] below from inserting an empty entry, which could also
        // invalidate the reference num.
        if (!nums.contains(st.numId))
            break;
        absId = nums[st.numId].abstractId;
    }
    if (!abstracts.contains(absId))
        return QString();
    const AbstractNum &abs = abstracts[absId];
    auto level = [&](int i) { return num.levelOverride.contains(i) ? num.levelOverride[i] : abs.levels[size_t(i)]; };
    // Lists over the same abstract list count on together; a list instance that
    // overrides where its levels start restarts them from the level it is first used at.
    Count &count = counters[absId];
    // Applied once per instance. Say list 3 has reached 4 and list 7, over the same abstract list,
    // overrides level 0 to start at 1: the first item of list 7 clears the count and shows 1, and
    // its later items count on from there.
    if (!num.startOverride.isEmpty() && !count.applied.contains(numId)) {
        count.applied.insert(numId);
        for (auto o = num.startOverride.cbegin(); o != num.startOverride.cend(); ++o)
            if (o.key() >= ilvl && o.key() < 9) {
                count.start[size_t(o.key())] = o.value();
                count.n[size_t(o.key())] = INT_MIN;
            }
    }
    // An override in force goes before the start given by the level itself.
    auto start = [&](int i) { return count.start[size_t(i)] != INT_MIN ? count.start[size_t(i)] : level(i).start; };
    std::array<int, 9> &c = count.n;
    // The first item shows the start value itself; only later ones advance.
    c[size_t(ilvl)] = c[size_t(ilvl)] == INT_MIN ? start(ilvl) : NextCount(c[size_t(ilvl)]);
    // An item resets the levels below it as their restart value allows. With restart 1 on level 2,
    // an item at level 0 resets it but one at level 1 does not; with restart 0 nothing does.
    for (int deeper = ilvl + 1; deeper < 9; ++deeper) {
        const int restart = level(deeper).restart;
        if (restart < 0 || (restart > 0 && ilvl < restart))
            c[size_t(deeper)] = INT_MIN;
    }
    // The counters are updated before the format is looked at, so items with a bullet or without a
    // number still count and still reset deeper levels.
    const Level here = level(ilvl);
    if (here.format == u"bullet")
        return QStringLiteral("•");
    if (here.format == u"none")
        return QString();
    // Fills in the level text: "%1.%2" with decimal levels and counts of 2 and 1 gives "2.1". The
    // digit after % is one more than the level's index; a % without a digit from 1 to 9 is kept as
    // it is.
    QString text;
    for (qsizetype i = 0; i < here.text.size(); ++i) {
        const QChar ch = here.text[i];
        if (ch == QLatin1Char('%') && i + 1 < here.text.size() && here.text[i + 1] >= QLatin1Char('1') &&
            here.text[i + 1] <= QLatin1Char('9')) {
            const int l = here.text[++i].digitValue() - 1;
            // A shallower level that has had no item shows its start value, but the value is not
            // stored, so its first real item still begins there.
            const int value = c[size_t(l)] == INT_MIN ? start(l) : c[size_t(l)];
            // level(l) returns a temporary that lives until the end of this statement. Moving the
            // view into a variable of its own would leave it dangling.
            text += FormatListNumber(value, here.legal ? u"decimal" : QStringView(level(l).format));
        } else {
            text += ch;
        }
    }
    return text.trimmed();
}

// Ties a place in the text to a comment id. The comment's own text comes later, when readComments
// passes the same id to the builder.
void DocxReader::commentAnchor(TXmlPart &x)
{
    const QString id = x.Attr(u"id").toString();
    const QStringView n = x.Name();
    if (n == u"commentRangeStart")
        out.CommentStart(id);
    else if (n == u"commentRangeEnd")
        out.CommentEnd(id);
    else
        out.CommentPoint(id);
    x.Skip();
}

// Paragraphs, tables and the containers around them.
void DocxReader::block(TXmlPart &x)
{
    while (x.NextChild())
        blockChild(x);
}

// Takes one child of a body, text box, note, comment or cell, and so is where nested tables and
// wrapped paragraphs come back into the walk. Unknown elements are skipped whole.
void DocxReader::blockChild(TXmlPart &x)
{
    if (!isW(x.Namespace())) {
        if (isMc(x.Namespace()) && x.Name() == u"AlternateContent")
            graphic(x);
        else
            x.Skip();
        return;
    }
    const QStringView n = x.Name();
    if (n == u"p") {
        paragraph(x);
    } else if (n == u"tbl") {
        table(x);
    } else if (n == u"sdtContent" || n == u"sdt" || n == u"customXml" || n == u"ins" || n == u"moveTo" ||
               n == u"body") {
        block(x);
    } else if (n == u"del" || n == u"moveFrom") {
        // Deleted content is walked under Hide rather than skipped, so field marks and comment
        // anchors inside it are still seen and the open-field state stays balanced.
        out.Hide();
        block(x);
        out.Unhide();
    } else if (n == u"commentRangeStart" || n == u"commentRangeEnd") {
        commentAnchor(x);
    } else {
        x.Skip();
    }
}

// Reads the properties first, then settles the label and visibility of the paragraph mark once,
// just before the first piece of content.
void DocxReader::paragraph(TXmlPart &x)
{
    const QString outerStyle = paragraphStyle; // a text box's paragraph sits inside another
    out.BeginParagraph();
    QString numId;
    int ilvl = -1;
    bool markGone = false;
    bool markHidden = false;
    std::optional<bool> markVanish;
    paragraphStyle.clear();
    bool started = false;
    // Must run after pPr, which supplies the style and numbering used here, and before any content
    // reaches the builder. A paragraph without content gets it after the loop.
    auto start = [&] {
        started = true;
        // Numbering from the paragraph's style unless the paragraph says otherwise.
        QString cur = paragraphStyle;
        // numId and ilvl are filled separately, nearest style first. A paragraph that gives numId
        // 5 but no level, in a style with ilvl 1, becomes an item of list 5 at level 1.
        for (int guard = 0; guard < 32 && !cur.isEmpty() && (numId.isEmpty() || ilvl < 0); ++guard) {
            const Style st = styles.value(cur);
            if (numId.isEmpty())
                numId = st.numId;
            if (ilvl < 0 && st.ilvl >= 0)
                ilvl = st.ilvl;
            cur = st.basedOn;
        }
        // The mark's own setting wins over the style's, also when it switches hiding off.
        markHidden = markVanish ? *markVanish : styleHidden(paragraphStyle);
        // numId 0 is how a paragraph opts out of the numbering of its style. As label() advances
        // the counter, it must not be called for a paragraph that shows no number.
        if (!markGone && !markHidden && !numId.isEmpty() && numId != u"0")
            out.SetLabel(label(numId, ilvl < 0 ? 0 : ilvl));
    };
    while (x.NextChild()) {
        if (isW(x.Namespace()) && x.Name() == u"pPr") {
            while (x.NextChild()) {
                const QStringView n = x.Name();
                if (n == u"pStyle") {
                    paragraphStyle = x.Attr(u"val").toString();
                    x.Skip();
                } else if (n == u"numPr") {
                    while (x.NextChild()) {
                        if (x.Name() == u"numId")
                            numId = x.Attr(u"val").toString();
                        else if (x.Name() == u"ilvl")
                            ilvl = AttrNumber(x.Attr(u"val"), 0);
                        x.Skip();
                    }
                } else if (n == u"rPr") {
                    // The paragraph mark's own properties: deleted or hidden marks join
                    // this paragraph to the next.
                    while (x.NextChild()) {
                        const QStringView m = x.Name();
                        if (m == u"del" || m == u"moveFrom")
                            markGone = true;
                        else if (m == u"vanish")
                            markVanish = toggle(x.Attr(u"val"));
                        x.Skip();
                    }
                } else {
                    x.Skip(); // pPrChange (the properties before a tracked change) among them
                }
            }
            continue;
        }
        if (!started)
            start();
        inlineChild(x);
    }
    if (!started)
        start();
    // With true the builder joins the following paragraph to this one, as the mark between them is
    // deleted or hidden.
    out.EndParagraph(markGone || markHidden);
    paragraphStyle = outerStyle;
}

void DocxReader::inlineContent(TXmlPart &x)
{
    while (x.NextChild())
        inlineChild(x);
}

void DocxReader::inlineChild(TXmlPart &x)
{
    const QStringView ns = x.Namespace();
    const QStringView n = x.Name();
    if (isMath(ns)) {
        math(x);
        return;
    }
    if (isMc(ns) && n == u"AlternateContent") {
        graphic(x);
        return;
    }
    if (!isW(ns)) {
        x.Skip();
        return;
    }
    if (n == u"r") {
        run(x);
    } else if (n == u"hyperlink" || n == u"smartTag" || n == u"customXml" || n == u"sdt" || n == u"sdtContent" ||
               n == u"ins" || n == u"moveTo" || n == u"fldSimple" || n == u"dir" || n == u"bdo") {
        // Wrappers add no text of their own. Going into them also meets their property elements,
        // which end up in the Skip at the bottom.
        inlineContent(x);
    } else if (n == u"del" || n == u"moveFrom") {
        out.Hide();
        inlineContent(x);
        out.Unhide();
    } else if (n == u"commentRangeStart" || n == u"commentRangeEnd") {
        commentAnchor(x);
    } else {
        x.Skip(); // properties (sdtPr, rPr of fldSimple ...), bookmarks, proofing marks
    }
}

// Handles the smallest formatted stretch of text. Visibility is fixed once, after rPr and before
// the first content, so that Hide precedes everything the run emits and is matched by one Unhide
// at the end.
void DocxReader::run(TXmlPart &x)
{
    bool hide = false;
    std::optional<bool> vanish;
    QString runStyle;
    bool decided = false;
    auto decide = [&] {
        decided = true;
        // Direct formatting settles it either way; without it, the run is hidden if its character
        // style or the paragraph's style is.
        hide = vanish ? *vanish : (!runStyle.isEmpty() && styleHidden(runStyle)) || styleHidden(paragraphStyle);
        if (hide)
            out.Hide();
    };
    while (x.NextChild()) {
        const QStringView ns = x.Namespace();
        const QStringView n = x.Name();
        if (isW(ns) && n == u"rPr") {
            while (x.NextChild()) {
                if (x.Name() == u"vanish")
                    vanish = toggle(x.Attr(u"val"));
                else if (x.Name() == u"rStyle")
                    runStyle = x.Attr(u"val").toString();
                x.Skip(); // rPrChange holds the properties before a tracked change
            }
            continue;
        }
        if (!decided)
            decide();
        if (isMc(ns) && n == u"AlternateContent") {
            graphic(x);
            continue;
        }
        if (!isW(ns)) {
            x.Skip();
            continue;
        }
        // Taken anew for each child, because a fldChar earlier in the same run may have opened or
        // closed a field's code.
        const bool code = inFieldCode();
        if (n == u"t") {
            if (code) {
                x.Skip();
            } else {
                int t;
                // Text can arrive in several pieces: 2 stands for a piece of text and 0 for the
                // end of the element; anything else is a child to skip.
                while ((t = x.NextContent()) != 0) {
                    if (t == 2)
                        out.Text(x.Text());
                    else
                        x.Skip();
                }
            }
        } else if (n == u"tab" || n == u"ptab") {
            if (!code)
                out.Tab();
            x.Skip();
        } else if (n == u"br" || n == u"cr") {
            if (!code)
                out.LineBreak();
            x.Skip();
        } else if (n == u"noBreakHyphen") {
            if (!code)
                out.Char(QChar(0x2011));
            x.Skip();
        } else if (n == u"softHyphen") {
            if (!code)
                out.Char(QChar(0x00AD));
            x.Skip();
        } else if (n == u"sym") {
            // A char of "F041" becomes U+0041, the letter A, while "F0B7" lies above the ASCII
            // half and stays as it is.
            bool ok = false;
            uint c = x.Attr(u"char").toUInt(&ok, 16);
            // Symbol fonts sit in the private use area at F0xx; their ASCII half is plain text.
            if (ok && c >= 0xF020 && c < 0xF080)
                c -= 0xF000;
            // The limits keep the value within one non-zero UTF-16 unit. A char attribute that is
            // not hexadecimal adds nothing.
            if (ok && !code && c > 0 && c < 0x10000)
                out.Char(QChar(char16_t(c)));
            x.Skip();
        } else if (n == u"fldChar") {
            const QStringView type = x.Attr(u"fldCharType");
            if (type == u"begin") {
                // Fields nest and span runs, so the stack is a member. For a field inside
                // another's code, two begins make the count 2, and the inner separate makes it 1,
                // which keeps the inner result out of the text. Once the inner field ends, the
                // outer separate makes it 0 and its result is shown.
                fields.append(true);
                ++fieldCodes;
            } else if (type == u"separate" && !fields.isEmpty() && fields.last()) {
                fields.last() = false;
                --fieldCodes;
            } else if (type == u"end" && !fields.isEmpty()) {
                // A field may end without a separate mark; its entry is then still true and has to
                // be taken off the count here.
                if (fields.takeLast())
                    --fieldCodes;
            }
            x.Skip();
        } else if (n == u"footnoteReference" || n == u"endnoteReference") {
            // Only a reference that got a positive mark is recorded, so notes cited just inside
            // field code are not read later.
            const int mark = code ? 0 : out.NoteMark();
            if (mark > 0)
                noteRefs.append({n == u"endnoteReference", x.Attr(u"id").toString(), mark});
            x.Skip();
        } else if (n == u"commentReference") {
            commentAnchor(x);
        } else if (n == u"drawing" || n == u"pict" || n == u"object") {
            graphic(x);
        } else if (n == u"ruby") {
            // Keeps the base text and drops the reading printed above it, which would otherwise be
            // mixed into the line.
            while (x.NextChild()) {
                if (x.Name() == u"rubyBase")
                    inlineContent(x);
                else
                    x.Skip();
            }
        } else {
            x.Skip(); // instrText, delText, footnoteRef, separators, page numbers of headers
        }
    }
    if (!decided)
        decide();
    if (hide)
        out.Unhide();
}

// Drawings and pictures: only the text boxes inside count. The fallback copy of an
// alternative (the old VML drawing of the same shape) is skipped.
void DocxReader::graphic(TXmlPart &x)
{
    // Descends through any drawing markup, whatever its namespace, until it meets a text box; all
    // other text on the way is ignored.
    while (x.NextChild()) {
        const QStringView ns = x.Namespace();
        if (isW(ns) && x.Name() == u"txbxContent") {
            out.BeginTextBox();
            block(x);
            out.EndTextBox();
        } else if (isMc(ns) && x.Name() == u"Fallback") {
            x.Skip();
        } else if (isMc(ns) && x.Name() == u"Choice") {
            graphic(x);
            // The first choice is the one taken.
            while (x.NextChild())
                x.Skip();
            return;
        } else {
            graphic(x);
        }
    }
}

// Flattens a formula to its texts in document order. Unknown elements are entered rather than
// skipped, since the texts sit deep inside fractions, roots and the like; ordinary Word runs go
// through run() and keep its rules.
void DocxReader::math(TXmlPart &x)
{
    while (x.NextChild()) {
        if (isMath(x.Namespace()) && x.Name() == u"t")
            out.Text(x.ElementText());
        else if (isW(x.Namespace()) && x.Name() == u"r")
            run(x);
        else
            math(x);
    }
}

// Passes rows on to row(), also those inside content controls. Table properties and the column
// grid are skipped.
void DocxReader::table(TXmlPart &x)
{
    out.BeginTable();
    while (x.NextChild()) {
        const QStringView n = x.Name();
        if (!isW(x.Namespace()))
            x.Skip();
        else if (n == u"tr")
            row(x);
        else if (n == u"sdt" || n == u"sdtContent" || n == u"customXml")
            table(x);
        else
            x.Skip();
    }
    out.EndTable();
}

// Waits for the first child other than trPr before opening the row, so that a deletion is known by
// then and Hide encloses the whole row. A row with nothing but properties leaves no trace.
void DocxReader::row(TXmlPart &x)
{
    bool begun = false;
    bool deleted = false;
    while (x.NextChild()) {
        if (x.Name() == u"trPr") {
            while (x.NextChild()) {
                if (x.Name() == u"del")
                    deleted = true;
                x.Skip();
            }
            continue;
        }
        if (!begun) {
            begun = true;
            if (deleted)
                out.Hide();
            out.BeginRow();
        }
        cells(x);
    }
    if (begun) {
        out.EndRow();
        if (deleted)
            out.Unhide();
    }
}

// A cell, or a content control around cells.
void DocxReader::cells(TXmlPart &x)
{
    // Content controls are looked through, at any depth, so the cells inside them join the same
    // row.
    const QStringView n = x.Name();
    if (n == u"sdt" || n == u"sdtContent" || n == u"customXml") {
        while (x.NextChild())
            cells(x);
        return;
    }
    if (n != u"tc") {
        x.Skip();
        return;
    }
    // A deleted cell goes whole, its place in the row too.
    bool cellDeleted = false;
    bool begun = false;
    // Opened late, as tcPr may mark the cell as deleted and Hide has to come before BeginCell. The
    // call after the loop gives an empty cell its place in the row.
    auto begin = [&] {
        begun = true;
        if (cellDeleted)
            out.Hide();
        out.BeginCell();
    };
    while (x.NextChild()) {
        if (x.Name() == u"tcPr") {
            while (x.NextChild()) {
                if (x.Name() == u"cellDel")
                    cellDeleted = true;
                x.Skip();
            }
            continue;
        }
        if (!begun)
            begin();
        blockChild(x);
    }
    if (!begun)
        begin();
    out.EndCell();
    if (cellDeleted)
        out.Unhide();
}

// Reads only the notes the text refers to, so it has to follow the body. The separator entries
// that Word keeps in the same part have no reference and drop out.
void DocxReader::readNotes(const QString &part, bool endnotes)
{
    QHash<QString, int> wanted; // note id -> mark number
    for (const NoteRef &r : std::as_const(noteRefs))
        if (r.endnote == endnotes)
            wanted.insert(r.id, r.n);
    if (wanted.isEmpty() || part.isEmpty() || !package.Contains(part))
        return;
    TXmlPart x(package.Read(part), package.FileName(), part);
    while (x.NextChild()) {
        const int n = wanted.value(x.Attr(u"id").toString(), 0);
        // 0 can stand for "not wanted" because recorded marks are always above 0.
        if (n == 0) {
            x.Skip();
            continue;
        }
        out.BeginApart(true);
        block(x);
        out.EndNote(n);
    }
}

// Each comment's paragraphs go through the same block walk as the body, but into a separate text
// that EndApartText hands back.
void DocxReader::readComments(const QString &part)
{
    if (part.isEmpty() || !package.Contains(part))
        return;
    TXmlPart x(package.Read(part), package.FileName(), part);
    while (x.NextChild()) {
        if (x.Name() != u"comment") {
            x.Skip();
            continue;
        }
        // Copied out now, as block() moves the cursor past the comment's attributes.
        const QString id = x.Attr(u"id").toString();
        const QString author = x.Attr(u"author").toString();
        const QString date = x.Attr(u"date").toString();
        out.BeginApart(false);
        block(x);
        out.AddComment(id, out.EndApartText(), author, date);
    }
}

// The order matters: styles and numbering before the body, which looks them up as it goes, and
// notes after it, because they depend on the references it collects.
TImportedDocument DocxReader::Read()
{
    QString main = relations(QStringLiteral("_rels/.rels"), QString()).byType.value(QStringLiteral("officeDocument"));
    // Falls back to the usual location when the package does not name its main part or names one
    // it lacks.
    if (main.isEmpty() || !package.Contains(main))
        main = QStringLiteral("word/document.xml");
    // The relationships of a part sit in a _rels folder beside it: "word/document.xml" has
    // "word/_rels/document.xml.rels".
    const QString dir = main.left(main.lastIndexOf(QLatin1Char('/')) + 1);
    const QString file = main.mid(dir.size());
    const Relations rel = relations(dir + QStringLiteral("_rels/") + file + QStringLiteral(".rels"), main);
    auto part = [&](const char *type) { return rel.byType.value(QLatin1String(type)); };
    const QString stylesPart = part("styles");
    if (!stylesPart.isEmpty() && package.Contains(stylesPart))
        readStyles(stylesPart);
    const QString numberingPart = part("numbering");
    if (!numberingPart.isEmpty() && package.Contains(numberingPart))
        readNumbering(numberingPart);
    {
        TXmlPart x(package.Read(main), package.FileName(), main);
        // A new TXmlPart already stands on its root element, so the root is checked without a
        // NextChild. The body element is then just one of the containers blockChild enters.
        if (x.Name() != u"document" || !isW(x.Namespace()))
            x.Fail(QStringLiteral("is not a Word document's text"));
        block(x);
    }
    readNotes(part("footnotes"), false);
    readNotes(part("endnotes"), true);
    readComments(part("comments"));
    return out.Finish();
}

} // namespace

TImportedDocument ReadDocx(const QByteArray &bytes, const QString &fileName)
{
    // A reader serves one file: counters, open fields, note references and the builder's text all
    // pile up in it.
    DocxReader reader(bytes, fileName);
    return reader.Read();
}
