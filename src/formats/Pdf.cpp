#include "formats/Pdf.h"

// Poppler's own text layer, page after page through one output device: the Qt
// binding copies the whole cross-reference table for every page, which makes a
// document of many small pages take time in the square of its pages.
#include <poppler/ErrorCodes.h>
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Stream.h>
#include <poppler/TextOutputDev.h>

#include <QHash>
#include <QList>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "platform/Errors.h"

namespace {

bool isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool isHyphen(QChar c) { return c == QLatin1Char('-') || c == QChar(0x2010); }

// Ligatures in the text layer become their letters, so that patterns match them.
void expandLigatures(QString &s)
{
    static const char *const letters[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        if (u >= 0xFB00 && u <= 0xFB06) {
            const QLatin1String l(letters[u - 0xFB00]);
            s.replace(i, 1, l);
            i += l.size() - 1;
        }
    }
}

// "•", "–", "1.", "a)", "(iv)", "12" ...
bool isLabel(const QString &t)
{
    if (t.isEmpty() || t.size() > 5)
        return false;
    if (t.size() == 1 && QStringView(u"•◦▪■□–-*·●○‣⁃").contains(t[0]))
        return true;
    // A note's number at the foot of the page.
    if (t.size() <= 3 && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    const QChar end = t.back();
    if (end != QLatin1Char('.') && end != QLatin1Char(')'))
        return false;
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (!t[i].isLetterOrNumber() && !(i == 0 && t[i] == QLatin1Char('(')))
            return false;
    return true;
}

// "Interviewer:", "Brian Kernighan:", "Q:", "受访者：": a speaker's name and a colon, at the
// start of a turn. Set apart from a colon inside a sentence by its capital (or Chinese)
// first letter and its few words.
qsizetype speakerLabel(const QString &t)
{
    static const QRegularExpression latin(QStringLiteral("^\\p{Lu}[\\p{L}\\p{N}.'’-]*(?: [\\p{Lu}\\p{N}][\\p{L}\\p{N}.'’-]*){0,2}:(?= |$)"));
    static const QRegularExpression han(QStringLiteral("^[\\x{2E80}-\\x{9FFF}]{1,5}："));
    QRegularExpressionMatch m = latin.match(t);
    if (!m.hasMatch())
        m = han.match(t);
    return m.hasMatch() ? m.capturedLength() : 0;
}

// A line that starts a turn. A Chinese one only after a sentence's end: a line of
// Chinese may start with any character, "他说：" too.
bool startsTurn(const QString &line, const QString &before)
{
    const qsizetype n = speakerLabel(line);
    if (n == 0)
        return false;
    if (!isCjk(line.at(0).unicode()))
        return true;
    return !before.isEmpty() && QStringView(u"。！？…」』”").contains(before.back());
}

bool endsSentence(const QString &t)
{
    qsizetype i = t.size() - 1;
    while (i >= 0 && QStringView(u"\"')”’»」』）)]").contains(t[i]))
        --i;
    return i >= 0 && QStringView(u".!?…。！？").contains(t[i]);
}

// "12", "1/5", "- 3 -", "Page 4", "4 of 9": a page's number alone.
bool isPageNumber(const QString &t)
{
    static const QRegularExpression number(QStringLiteral("^[-–— ]*(?:page |p\\. ?)?\\d{1,5}(?: ?(?:/|of) ?\\d{1,5})?[-–— ]*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return number.match(t).hasMatch();
}

// A table's number: "24", "3.5", "12%".
bool isNumberCell(const QString &t)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d[\\d.,]*%?$"));
    return number.match(t).hasMatch();
}

struct Line {
    QString text;
    QRectF rect;
    qreal firstWord = 0; // width of what could have been moved up to the line before
    bool row = false;    // a table's row: never joined with other lines
};

bool sameBaseline(const QRectF &a, const QRectF &b)
{
    const qreal h = std::min(a.height(), b.height());
    return std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) > 0.5 * h &&
           std::abs(a.height() - b.height()) <= 0.3 * std::max(a.height(), b.height());
}

// Poppler reads a table column by column. Three or more short lines side by side on one
// baseline are a row when another such row on the page starts two of its cells at the
// same places; each row becomes one line, its cells separated by tabs, where its first
// cell was.
void tableRows(QList<Line> &lines, qreal widest)
{
    const qreal shortLine = 0.4 * widest;
    struct Row {
        QList<qsizetype> cells; // indexes into lines, left to right
        QList<qreal> lefts;
    };
    QList<Row> rows;
    QList<bool> taken(lines.size(), false);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (taken[i] || lines[i].rect.width() >= shortLine)
            continue;
        Row row{{i}, {}};
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (taken[j] || lines[j].rect.width() >= shortLine || !sameBaseline(lines[i].rect, lines[j].rect))
                continue;
            bool apart = true;
            for (qsizetype k : std::as_const(row.cells))
                apart = apart && (lines[j].rect.left() >= lines[k].rect.right() || lines[j].rect.right() <= lines[k].rect.left());
            if (apart)
                row.cells.append(j);
        }
        // Two lines side by side are as often two columns of text as a table's row.
        if (row.cells.size() < 3)
            continue;
        std::sort(row.cells.begin(), row.cells.end(),
                  [&](qsizetype a, qsizetype b) { return lines[a].rect.left() < lines[b].rect.left(); });
        for (qsizetype k : std::as_const(row.cells)) {
            taken[k] = true;
            row.lefts.append(lines[k].rect.left());
        }
        rows.append(row);
    }
    auto aligned = [](const Row &a, const Row &b) {
        int same = 0;
        for (qreal x : a.lefts)
            for (qreal y : b.lefts)
                same += std::abs(x - y) < 2.0;
        return same >= 2;
    };
    QList<bool> drop(lines.size(), false);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        bool table = false;
        for (qsizetype o = 0; o < rows.size() && !table; ++o)
            table = o != r && aligned(rows[r], rows[o]);
        if (!table)
            continue;
        const Row &row = rows[r];
        const qsizetype first = *std::min_element(row.cells.begin(), row.cells.end());
        Line merged;
        merged.row = true;
        for (qsizetype k : row.cells) {
            if (!merged.text.isEmpty())
                merged.text += QLatin1Char('\t');
            merged.text += lines[k].text;
            merged.rect = merged.rect.isNull() ? lines[k].rect : merged.rect.united(lines[k].rect);
            drop[k] = k != first;
        }
        lines[first] = merged;
    }
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (drop[i])
            lines.removeAt(i);
}

QRectF wordRect(const TextWord &w)
{
    double x0, y0, x1, y1;
    w.getBBox(&x0, &y0, &x1, &y1);
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QList<Line> pageLines(TextOutputDev &dev)
{
    QList<Line> lines;
    const std::unique_ptr<TextWordList> words = dev.makeWordList();
    Line cur;
    bool open = false;
    for (int i = 0; i < words->getLength(); ++i) {
        const TextWord &box = *words->get(i);
        QString word;
        for (int c = 0; c < box.getLength(); ++c) {
            const char32_t u = *box.getChar(c);
            word += QString::fromUcs4(&u, 1);
        }
        expandLigatures(word);
        const QRectF r = wordRect(box);
        if (!open) {
            cur = Line();
            cur.rect = r;
            // A CJK line can break before any character, other text only between words.
            const bool cjk = !word.isEmpty() && isCjk(word.at(0).unicode());
            if (cjk) {
                double x0, y0, x1, y1;
                box.getCharBBox(0, &x0, &y0, &x1, &y1);
                cur.firstWord = x1 - x0;
            } else {
                cur.firstWord = r.width();
            }
            open = true;
        } else {
            cur.rect = cur.rect.united(r);
        }
        cur.text += word;
        // Poppler links the words of one line; the last has no next word.
        if (!box.getNext()) {
            lines.append(cur);
            open = false;
        } else if (box.hasSpaceAfter()) {
            cur.text += QLatin1Char(' ');
        }
    }
    if (open)
        lines.append(cur);
    // The layout analysis puts a list's bullets or numbers, and a speaker's name in a
    // column of its own, apart from what they label, at times all of a column's labels
    // before the text. Each goes back before the nearest line to its right on its
    // baseline, where that line is, so that the text after it stays in order.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool speaker = speakerLabel(lines[i].text) == lines[i].text.size();
        if (!speaker && !isLabel(lines[i].text))
            continue;
        const QRectF l = lines[i].rect;
        qsizetype best = -1;
        for (qsizetype j = 0; j < lines.size(); ++j) {
            const QRectF r = lines[j].rect;
            const qreal h = std::min(l.height(), r.height());
            const qreal overlap = std::min(l.bottom(), r.bottom()) - std::max(l.top(), r.top());
            if (j != i && overlap > 0.5 * h && r.left() > l.right() && r.left() - l.right() < (speaker ? 12 : 5) * h &&
                (best < 0 || r.left() < lines[best].rect.left()))
                best = j;
        }
        if (best < 0)
            continue;
        lines[best].text = lines[i].text + QLatin1Char(' ') + lines[best].text;
        lines[best].rect = l.united(lines[best].rect);
        lines[best].firstWord = l.width();
        lines.removeAt(i);
        --i;
    }
    return lines;
}

// A table's number on the baseline of a line to its left is that line's cell: the row
// stays one line, its cells apart by a tab, and is never joined with another.
void numberCells(QList<Line> &lines, qreal widest)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].row || lines[i].rect.width() >= 0.4 * widest || !isNumberCell(lines[i].text))
            continue;
        const QRectF n = lines[i].rect;
        qsizetype best = -1;
        for (qsizetype j = 0; j < lines.size(); ++j)
            if (j != i && !lines[j].row && sameBaseline(n, lines[j].rect) && lines[j].rect.right() < n.left() &&
                (best < 0 || lines[j].rect.right() > lines[best].rect.right()))
                best = j;
        // A gap of more than two letters: a number just after a word is the text's own.
        if (best < 0 || n.left() - lines[best].rect.right() < 2 * n.height())
            continue;
        lines[best].text += QLatin1Char('\t') + lines[i].text;
        lines[best].rect = lines[best].rect.united(n);
        lines[best].row = true;
        lines.removeAt(i);
        --i;
    }
}

// The right edge of a column: where most of its lines end. A few lines reach past it
// (a comma hung in the margin, a timestamp that would not break), and in ragged text,
// where no edge is shared by many lines, it is the furthest any line reaches.
qreal rightMargin(const QList<qreal> &ends, qreal h)
{
    QList<qreal> r = ends;
    std::sort(r.begin(), r.end());
    qsizetype best = 0, count = 0;
    for (qsizetype i = 0, j = 0; i < r.size(); ++i) {
        while (r[i] - r[j] > 0.25 * h)
            ++j;
        if (i - j + 1 >= count) {
            count = i - j + 1;
            best = i;
        }
    }
    if (r.isEmpty())
        return 0;
    return count >= 3 && 5 * count >= r.size() ? r[best] : r.last();
}

struct PageText {
    QString text;
    Line first, last;
    qreal lastRoom = 0; // how far the last line stops short of its column's edge
};

// A line goes on with the next: "self-" + "esteem", Chinese without a space.
void appendJoined(QString &out, const QString &next)
{
    const QChar last = out.isEmpty() ? QChar() : out.back();
    const QChar first = next.isEmpty() ? QChar() : next.front();
    const bool wordGoesOn =
        (isHyphen(last) && out.size() > 1 && out[out.size() - 2].isLetter() && first.isLetter()) || last == QChar(0x00AD);
    if (!wordGoesOn && !isCjk(last.unicode()) && !isCjk(first.unicode()))
        out += QLatin1Char(' ');
    out += next;
}

// A paragraph goes on when the next line follows at the usual distance, in the same
// size of type, and this line is full: the next line's first word would not have fit.
// wide: the widest lines of the whole document, for pages whose own lines are all short.
PageText pageText(QList<Line> lines, const QList<QRectF> &wide)
{
    if (!wide.isEmpty()) {
        tableRows(lines, wide.first().width());
        numberCells(lines, wide.first().width());
    }
    QList<qreal> pitches;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QRectF &a = lines[i - 1].rect, &b = lines[i].rect;
        if (b.top() > a.top() && std::abs(a.height() - b.height()) <= 0.2 * std::max(a.height(), b.height()))
            pitches.append(b.top() - a.top());
    }
    std::sort(pitches.begin(), pitches.end());
    const qreal pitch = pitches.isEmpty() ? 0 : pitches[pitches.size() / 4];
    // How far a line stops short of the right edge of its column.
    auto room = [&](const Line &a) {
        // Lines in other sizes of type (a title over two columns) are not the column.
        auto column = [&](const QRectF &l) {
            return l.left() < a.rect.right() && l.right() > a.rect.left() &&
                   std::abs(l.height() - a.rect.height()) <= 0.2 * a.rect.height();
        };
        QList<qreal> ends{a.rect.right()};
        for (const Line &l : lines)
            if (!l.row && column(l.rect) && &l != &a)
                ends.append(l.rect.right());
        for (const QRectF &l : wide)
            if (column(l))
                ends.append(l.right());
        return rightMargin(ends, a.rect.height()) - a.rect.right();
    };
    PageText page;
    if (lines.isEmpty())
        return page;
    page.first = lines.first();
    page.last = lines.last();
    page.lastRoom = room(lines.last());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &b = lines[i];
        if (i == 0) {
            page.text += b.text;
            continue;
        }
        const Line &a = lines[i - 1];
        const qreal h = std::min(a.rect.height(), b.rect.height());
        const bool join = !a.row && !b.row && b.rect.top() > a.rect.top() + 0.5 * h &&
                          std::abs(a.rect.height() - b.rect.height()) <= 0.2 * std::max(a.rect.height(), b.rect.height()) &&
                          b.rect.top() - a.rect.top() <= std::min(pitch * 1.25, 2.5 * h) + 0.01 &&
                          !startsTurn(b.text, a.text) && room(a) < b.firstWord + 0.3 * h;
        if (join) {
            appendJoined(page.text, b.text);
        } else {
            page.text += QLatin1String("\r\n");
            page.text += b.text;
        }
    }
    return page;
}

// Running heads and feet: a line at a page's top or foot, apart from the text, that is
// found at the same place on most pages (its digits aside: "page 12" is "page 13"), or
// a page's number alone there. The only line of a page is its text and stays.
void dropPageFurniture(QList<QList<Line>> &pages)
{
    auto edge = [](const QList<Line> &lines, qsizetype i) {
        const Line &l = lines[i];
        qreal above = 1e9, below = 1e9;
        for (const Line &o : lines) {
            if (&o == &l || sameBaseline(o.rect, l.rect))
                continue;
            if (o.rect.top() < l.rect.top())
                above = std::min(above, l.rect.top() - o.rect.top());
            else
                below = std::min(below, o.rect.top() - l.rect.top());
        }
        const qreal apart = 1.8 * l.rect.height();
        return (above == 1e9 && below > apart && below < 1e9) || (below == 1e9 && above > apart && above < 1e9);
    };
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    auto key = [](const Line &l, int dy) {
        return QString(l.text).replace(digits, QStringLiteral("#")) + QLatin1Char('@') + QString::number(qRound(l.rect.top()) + dy);
    };
    QList<QList<qsizetype>> edges(pages.size());
    QHash<QString, int> seen; // pages a line is found on, by its text and place
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QSet<QString> here;
        for (qsizetype i = 0; i < pages[p].size(); ++i)
            if (edge(pages[p], i)) {
                edges[p].append(i);
                here.insert(key(pages[p][i], 0));
            }
        for (const QString &k : std::as_const(here))
            ++seen[k];
    }
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QList<Line> &lines = pages[p];
        for (qsizetype e = edges[p].size() - 1; e >= 0; --e) {
            const qsizetype i = edges[p][e];
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                count += seen.value(key(lines[i], dy));
            if (isPageNumber(lines[i].text.trimmed()) || (count >= 2 && 2 * count > pages.size()))
                lines.removeAt(i);
        }
    }
}

void quiet(ErrorCategory, Goffset, const char *) {}

} // namespace

TImportedDocument ReadPdf(const QByteArray &bytes, const QString &fileName, const TProgress &progress)
{
    const qsizetype header = bytes.left(1024).indexOf("%PDF-");
    if (header < 0)
        throw EFileError(QStringLiteral("\"%1\" is not a PDF document").arg(fileName));
    // Every complete PDF ends with an end-of-file mark; poppler would patch up the rest.
    if (!bytes.right(4096).contains("%%EOF"))
        throw EFileError(QStringLiteral("\"%1\" is damaged: the PDF is incomplete (truncated)").arg(fileName));
    // Poppler's settings live as long as the program; a study reads documents on
    // several threads, and this is made once, by the first.
    static const GlobalParamsIniter settings(quiet);
    // The stream reads from bytes, which outlive the document.
    // Poppler rebuilds a broken cross-reference table from what it finds.
    bool rebuilt = false;
    PDFDoc doc(new MemStream(bytes.constData(), 0, bytes.size(), Object(objNull)), {}, {}, nullptr,
               [&rebuilt] { rebuilt = true; });
    if (!doc.isOk()) {
        if (doc.getErrorCode() == errEncrypted)
            throw EFileError(QStringLiteral("\"%1\" is protected by a password: save it without one and open it again").arg(fileName));
        throw EFileError(QStringLiteral("\"%1\" is damaged: the PDF cannot be read").arg(fileName));
    }
    const int pages = doc.getNumPages();
    TextOutputDev dev(nullptr, false, 0, false, false);
    if (!dev.isOk())
        throw EFileError(QStringLiteral("\"%1\" cannot be read: the PDF's text cannot be taken").arg(fileName));
    QList<QList<Line>> lines;
    lines.reserve(pages);
    QList<QRectF> wide; // the widest lines, widest first
    constexpr int WideCount = 64;
    for (int i = 0; i < pages; ++i) {
        doc.displayPage(&dev, i + 1, 72, 72, 0, false, false, false);
        lines.append(pageLines(dev));
        for (const Line &l : std::as_const(lines.last())) {
            if (wide.size() == WideCount && wide.last().width() >= l.rect.width())
                continue;
            auto at = std::upper_bound(wide.begin(), wide.end(), l.rect,
                                       [](const QRectF &a, const QRectF &b) { return a.width() > b.width(); });
            wide.insert(at, l.rect);
            if (wide.size() > WideCount)
                wide.removeLast();
        }
        if (progress)
            progress(i + 1, pages);
    }
    dropPageFurniture(lines);
    // A paragraph goes on over a page break when the page's last line is full and does
    // not end a sentence; other pages stand apart by a blank line.
    TImportedDocument result;
    PageText before;
    for (const QList<Line> &page : std::as_const(lines)) {
        PageText text = pageText(page, wide);
        if (text.text.trimmed().isEmpty())
            continue;
        const Line &a = before.last, &b = text.first;
        if (!before.text.isEmpty() && !a.row && !b.row && !endsSentence(a.text) && !startsTurn(b.text, a.text) &&
            std::abs(a.rect.height() - b.rect.height()) <= 0.2 * std::max(a.rect.height(), b.rect.height()) &&
            before.lastRoom < b.firstWord + 0.3 * std::min(a.rect.height(), b.rect.height())) {
            appendJoined(result.text, text.text);
        } else {
            if (!result.text.isEmpty())
                result.text += QLatin1String("\r\n\r\n");
            result.text += text.text;
        }
        before = std::move(text);
    }
    if (!result.text.isEmpty())
        result.text += QLatin1String("\r\n");
    result.text.remove(QChar(0));
    // No text in a file that had to be pieced together is damage, not a scan.
    if (result.text.isEmpty() && rebuilt)
        throw EFileError(QStringLiteral("\"%1\" is damaged: the PDF's pages cannot be read").arg(fileName));
    if (result.text.isEmpty())
        throw EFileError(QStringLiteral("\"%1\" has no text to read: its pages are images only (a scan?). "
                                        "Run text recognition (OCR) on it first").arg(fileName));
    return result;
}
