/*
 * Holds a code list's INI text as raw lines, each with its own line break, so that an edit touches
 * only the lines it must. FromBytes takes the encoding from the byte-order mark and splits the
 * text, and Bytes puts mark, lines and breaks together again. Between them, the readers and
 * editors decode lines on demand, sort them with kindOf, and find a section through sectionIndex
 * and blocks. Those positions are worked out afresh on each call, so a Block kept across an
 * insertion or removal points at the wrong lines. Edits stay in memory until Write.
 */
#include "codelist/CodeListFile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <stdexcept>

#include "platform/CodePage.h"
#include "platform/Strings.h"
#include "formats/TextFile.h"

namespace {

// The reader's value buffer, with its zero byte.
constexpr qsizetype ValueBuffer = 2048;

// Folds ASCII letters only, so names match the same way under every locale; accented letters must
// match exactly.
char16_t fold(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    return true;
}

QStringView trimmedView(QStringView s)
{
    // Everything up to code 32 counts as blank, tabs and control characters included; a no-break
    // space (160) does not. An all-blank text gives an empty view.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.sliced(b, e - b);
}

// Key also covers a line without "=", whose whole text is then the name. Other is a line with
// nothing before its "=", such as "=5".
enum class Kind { Blank, Comment, Header, Key, Other };

// What the reader makes of a line; header gives the span of the name in the line.
Kind kindOf(QStringView line, qsizetype *nameBegin = nullptr, qsizetype *nameEnd = nullptr)
{
    const QStringView t = trimmedView(line);
    if (t.isEmpty())
        return Kind::Blank;
    if (t[0] == ';')
        return Kind::Comment;
    if (t[0] == '[') {
        // The last bracket closes the name, so "[a]b]" names "a]b", and whatever follows it is
        // ignored. A "[" with no "]" falls through and is treated as a key line.
        const qsizetype close = t.lastIndexOf(']');
        if (close > 0) {
            // t is a view into line, so the pointer difference is the number of blanks trimmed in
            // front. For "  [ab]" the offset is 2 and close is 3, which gives the span 3 to 5.
            const qsizetype offset = t.data() - line.data();
            if (nameBegin)
                *nameBegin = offset + 1;
            if (nameEnd)
                *nameEnd = offset + close;
            return Kind::Header;
        }
    }
    const qsizetype eq = t.indexOf('=');
    return trimmedView(eq < 0 ? t : t.left(eq)).isEmpty() ? Kind::Other : Kind::Key;
}

QStringView keyName(QStringView line)
{
    // The result points into the caller's text, which must outlive it.
    const QStringView t = trimmedView(line);
    const qsizetype eq = t.indexOf('=');
    return trimmedView(eq < 0 ? t : t.left(eq));
}

// The reader's cut of a long value: whole characters within the buffer.
QByteArray cutValue(const QString &v)
{
    QByteArray all = ToAnsi(v);
    // Strictly less, because the zero byte needs a place: at most 2047 bytes of value fit.
    if (all.size() < ValueBuffer)
        return all;
    QByteArray out;
    for (qsizetype i = 0; i < v.size();) {
        // A surrogate pair is converted as one character; its halves mean nothing alone.
        const qsizetype n = (v[i].isHighSurrogate() && i + 1 < v.size()) ? 2 : 1;
        const QByteArray c = ToAnsi(v.mid(i, n));
        // With 2046 bytes taken, a two-byte character would reach 2048, so the value ends at 2046
        // instead of holding half a character.
        if (out.size() + c.size() >= ValueBuffer)
            break;
        out += c;
        i += n;
    }
    return out;
}

// A value as the line must hold it for the reader, which trims it and then takes
// off one pair of matching quotes: such a value goes in quotes.
QByteArray quotedForReader(QByteArray v)
{
    // The value must not be empty, since front() and back() are read below; SetValue deals with
    // empty values first. A line break inside the value would split the line, so it becomes a
    // blank.
    v.replace('\r', ' ').replace('\n', ' ');
    // Without the cast, bytes above 127 would be negative where char is signed, and would pass for
    // blanks.
    const bool blankEnd = static_cast<unsigned char>(v.front()) <= 32 || static_cast<unsigned char>(v.back()) <= 32;
    const bool quoted = v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
    return (blankEnd || quoted) ? '"' + v + '"' : v;
}

} // namespace

TCodeListFile TCodeListFile::Read(const QString &path) { return FromBytes(ReadWholeFile(path)); }

namespace {

// Calls line(piece, eol) for each line of text, eol being its break ("" for a last
// line without one); no call for an empty end after the last break.
template <typename View, typename F>
void forEachLine(View text, F line)
{
    qsizetype b = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        // CR LF is one break, while a lone CR or LF is a break of its own: "a\r\n\nb" gives "a",
        // an empty line and "b".
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        line(text.sliced(b, i - b), crlf ? QStringLiteral("\r\n") : QString(text[i] == '\r' ? QChar(u'\r') : QChar(u'\n')));
        i += crlf ? 1 : 0;
        b = i + 1;
    }
    if (b < text.size())
        line(text.sliced(b), QString());
}

} // namespace

TCodeListFile TCodeListFile::FromBytes(const QByteArray &bytes)
{
    TCodeListFile f;
    QByteArrayView body(bytes);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        f.encoding = bytes.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
        QStringDecoder dec(f.encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // UTF-16 is decoded before splitting because a break there is a two-byte unit, which a
        // search by single bytes could find in the wrong place. Each line is then encoded back, so
        // raw is in the file's encoding in every case.
        const QString all = dec.decode(body.sliced(2));
        forEachLine(QStringView(all), [&](QStringView l, const QString &eol) {
            f.lines.append(Line{f.encode(l.toString()), eol});
        });
        return f;
    }
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        f.encoding = Encoding::Utf8;
        body = body.sliced(3);
    }
    // Line breaks are found in the bytes: CR and LF are never part of a character
    // in the code pages a code list may use, and the bytes stay as they are.
    forEachLine(body, [&](QByteArrayView l, const QString &eol) { f.lines.append(Line{l.toByteArray(), eol}); });
    return f;
}

QByteArray TCodeListFile::Bytes() const
{
    // encode() writes no byte-order mark, so the one FromBytes took off is put back here, once.
    QByteArray out;
    switch (encoding) {
    case Encoding::Utf8: out = "\xEF\xBB\xBF"; break;
    case Encoding::Utf16LE: out = "\xFF\xFE"; break;
    case Encoding::Utf16BE: out = "\xFE\xFF"; break;
    case Encoding::Ansi: break;
    }
    // Breaks are kept as text and need encoding too: in UTF-16 each of their characters takes two
    // bytes.
    for (const Line &l : lines)
        out += l.raw + encode(l.eol);
    return out;
}

void TCodeListFile::Write(const QString &path) const { WriteWholeFile(path, Bytes()); }

QString TCodeListFile::text(qsizetype line) const { return decode(lines[line].raw); }

QString TCodeListFile::decode(const QByteArray &raw) const
{
    switch (encoding) {
    case Encoding::Ansi: return FromAnsi(raw);
    case Encoding::Utf8: return QString::fromUtf8(raw);
    case Encoding::Utf16LE: return QStringDecoder(QStringDecoder::Utf16LE).decode(raw);
    case Encoding::Utf16BE: return QStringDecoder(QStringDecoder::Utf16BE).decode(raw);
    }
    return {};
}

QByteArray TCodeListFile::encode(const QString &s) const
{
    switch (encoding) {
    case Encoding::Ansi: return ToAnsi(s);
    case Encoding::Utf8: return s.toUtf8();
    case Encoding::Utf16LE: return QStringEncoder(QStringEncoder::Utf16LE).encode(s);
    case Encoding::Utf16BE: return QStringEncoder(QStringEncoder::Utf16BE).encode(s);
    }
    return {};
}

// New lines end as the file's first line does.
QString TCodeListFile::newline() const
{
    for (const Line &l : lines)
        if (!l.eol.isEmpty())
            return l.eol;
    // An empty file, or a single line without a break, offers nothing to copy.
    return QStringLiteral("\n");
}

QList<TCodeListFile::Block> TCodeListFile::blocks() const
{
    QList<Kind> kinds;
    kinds.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        kinds.append(kindOf(text(i)));
    QList<Block> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (kinds[i] != Kind::Header)
            continue;
        Block b;
        b.header = i;
        b.begin = i;
        // A blank line stops the walk, so a comment set apart from the header stays with the block
        // before.
        while (b.begin > 0 && kinds[b.begin - 1] == Kind::Comment)
            --b.begin;
        // The file's opening comments belong to the file, not to its first code.
        if (out.isEmpty() && b.begin == 0)
            b.begin = i;
        // The previous block can end only now, once this one has claimed its comments.
        if (!out.isEmpty())
            out.last().end = b.begin;
        out.append(b);
    }
    if (!out.isEmpty())
        out.last().end = lines.size();
    return out;
}

QList<QByteArray> TCodeListFile::Sections() const
{
    // Duplicate and empty names are kept, so that entry i here is block i of blocks();
    // sectionIndex's callers depend on that.
    QList<QByteArray> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = text(i);
        qsizetype b = 0, e = 0;
        if (kindOf(t, &b, &e) == Kind::Header)
            out.append(ToAnsi(t.mid(b, e - b)));
    }
    return out;
}

int TCodeListFile::sectionIndex(const QByteArray &name) const
{
    const QString want = FromAnsi(name);
    const QList<QByteArray> names = Sections();
    // Of several sections with the same name, the first is found.
    for (int i = 0; i < names.size(); ++i)
        if (sameName(FromAnsi(names[i]), want))
            return i;
    return -1;
}

bool TCodeListFile::HasSection(const QByteArray &section) const { return sectionIndex(section) >= 0; }

TCodeListFile::Block TCodeListFile::blockOf(const QByteArray &name) const
{
    const int i = sectionIndex(name);
    // Editing a section that is not there throws, whereas Value answers with an empty result.
    if (i < 0)
        throw std::invalid_argument("no section " + name.toStdString());
    return blocks()[i];
}

QByteArray TCodeListFile::Value(const QByteArray &section, const char *key) const
{
    // A missing section, a missing key and an empty value all come back empty; HasSection tells
    // the first case apart.
    const int s = sectionIndex(section);
    if (s < 0)
        return {};
    const Block b = blocks()[s];
    const QString want = QString::fromLatin1(key);
    for (qsizetype i = b.header + 1; i < b.end; ++i) {
        const QString t = text(i);
        if (kindOf(t) != Kind::Key || !sameName(keyName(t), want))
            continue;
        const QStringView line = trimmedView(t);
        const qsizetype eq = line.indexOf('=');
        // The first line with the key decides, even without "=": a later line with the same key is
        // not consulted.
        if (eq < 0)
            return {};
        QStringView v = trimmedView(line.sliced(eq + 1));
        // Trimming came before this, so blanks inside the quotes survive. Only one pair goes:
        // ""a"" yields "a" still in quotes, which is what quotedForReader counts on.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0])
            v = v.sliced(1, v.size() - 2);
        return cutValue(v.toString());
    }
    return {};
}

void TCodeListFile::insertLines(qsizetype at, const QList<Line> &added)
{
    // A last line without a break would otherwise run together with the first added one.
    if (at > 0 && lines[at - 1].eol.isEmpty())
        lines[at - 1].eol = newline();
    for (qsizetype i = 0; i < added.size(); ++i)
        lines.insert(at + i, added[i]);
}

void TCodeListFile::SetValue(const QByteArray &section, const char *key, const QByteArray &value)
{
    const Block b = blockOf(section);
    const QString want = QString::fromLatin1(key);
    if (value.isEmpty()) {
        // An empty value deletes every line with this key in the section. Going backwards keeps
        // the positions still to be visited valid after a removal.
        for (qsizetype i = b.end - 1; i > b.header; --i) {
            const QString t = text(i);
            if (kindOf(t) == Kind::Key && sameName(keyName(t), want))
                lines.removeAt(i);
        }
        return;
    }
    const QByteArray v = quotedForReader(value);
    // A code-page value goes into an 8-bit file as its own bytes.
    auto valueBytes = [&] { return encoding == Encoding::Ansi ? v : encode(FromAnsi(v)); };
    // Starting at the header puts the first key of an empty section right below it. Otherwise a
    // new key follows the last one, ahead of the blanks and comments that end the block.
    qsizetype lastKey = b.header;
    for (qsizetype i = b.header + 1; i < b.end; ++i) {
        const QString t = text(i);
        if (kindOf(t) != Kind::Key)
            continue;
        lastKey = i;
        if (!sameName(keyName(t), want))
            continue;
        // The key and the blanks after "=" stay as written.
        const qsizetype eq = t.indexOf('=');
        // A key line without "=" gains one here.
        QString prefix = t + '=';
        if (eq >= 0) {
            // This v is a position and hides the value of the same name; valueBytes still uses the
            // outer one.
            qsizetype v = eq + 1;
            while (v < t.size() && t[v].unicode() <= 32)
                ++v;
            // "Tag = old" keeps "Tag = " as its prefix. If only blanks follow the "=", they are
            // dropped and the prefix ends at the "=".
            prefix = t.left(v < t.size() ? v : eq + 1);
        }
        // Only raw changes, so the line keeps its own break. Later duplicates of the key stay, as
        // Value reads the first.
        lines[i].raw = encode(prefix) + valueBytes();
        return;
    }
    insertLines(lastKey + 1, {Line{encode(want + '=') + valueBytes(), newline()}});
}

void TCodeListFile::RenameSection(const QByteArray &from, const QByteArray &to)
{
    const Block b = blockOf(from);
    const QString t = text(b.header);
    qsizetype nb = 0, ne = 0;
    kindOf(t, &nb, &ne);
    const QByteArray name = encoding == Encoding::Ansi ? to : encode(FromAnsi(to));
    // Only the span between the brackets is replaced; indentation and any text after the "]"
    // remain.
    lines[b.header].raw = encode(t.left(nb)) + name + encode(t.mid(ne));
}

namespace {

bool blankText(const QString &s) { return trimmedView(s).isEmpty(); }

} // namespace

void TCodeListFile::AddSection(const QByteArray &name, int before)
{
    const QList<Block> bs = blocks();
    // Sections parted by blank lines get one too.
    bool parted = bs.size() < 2;
    // One blank line before a following section is enough to count the file as parted, and so is
    // having fewer than two sections. The last block is left out because nothing follows it.
    for (qsizetype i = 0; i + 1 < bs.size(); ++i)
        parted = parted || blankText(text(bs[i].end - 1));
    const QByteArray headerName = encoding == Encoding::Ansi ? name : encode(FromAnsi(name));
    const Line header{encode(QStringLiteral("[")) + headerName + encode(QStringLiteral("]")), newline()};
    // before is a position among the sections; one out of range, such as -1, appends at the end.
    if (before >= 0 && before < bs.size()) {
        QList<Line> added{header};
        if (parted)
            added.append(Line{QByteArray(), newline()});
        // Inserting at begin puts the new section above the target's comments, which stay with
        // their header.
        insertLines(bs[before].begin, added);
        return;
    }
    QList<Line> added;
    // No separator is added where the file is empty or already ends in a blank line.
    if (parted && !lines.isEmpty() && !blankText(text(lines.size() - 1)))
        added.append(Line{QByteArray(), newline()});
    added.append(header);
    insertLines(lines.size(), added);
}

void TCodeListFile::MoveSection(const QByteArray &name, int before)
{
    const int from = sectionIndex(name);
    if (from < 0)
        throw std::invalid_argument("no section " + name.toStdString());
    // A name reaches only the first of several equal sections; MoveSectionAt can move the others.
    MoveSectionAt(from, before);
}

void TCodeListFile::MoveSectionAt(int from, int before)
{
    const QList<Block> bs = blocks();
    if (from < 0 || from >= bs.size())
        throw std::invalid_argument("no section at " + std::to_string(from));
    if (before < 0 || before > bs.size())
        before = int(bs.size());
    // before counts positions as they were before the move, so both of these leave the section
    // where it is.
    if (before == from || before == from + 1)
        return;
    bool parted = bs.size() < 2;
    for (qsizetype i = 0; i + 1 < bs.size(); ++i)
        parted = parted || blankText(text(bs[i].end - 1));
    const Block b = bs[from];
    QList<Line> moved = lines.mid(b.begin, b.end - b.begin);
    // The file's last line may lack a break, and it needs one once other lines follow it.
    for (Line &l : moved)
        if (l.eol.isEmpty())
            l.eol = newline();
    // Has to be read before the removal, while b still matches the lines.
    const bool movedEndsBlank = blankText(text(b.end - 1));
    lines.remove(b.begin, b.end - b.begin);
    // The blank lines that parted the last section from the one before go with it.
    if (from == bs.size() - 1)
        while (!lines.isEmpty() && blankText(text(lines.size() - 1)))
            lines.removeLast();
    if (before == bs.size()) {
        if (parted && !lines.isEmpty() && !blankText(text(lines.size() - 1)))
            insertLines(lines.size(), {Line{QByteArray(), newline()}});
        // Blanks that served as a separator in the middle would only trail at the end of the file.
        if (movedEndsBlank)
            while (moved.size() > 1 && blankText(decode(moved.last().raw)))
                moved.removeLast();
        insertLines(lines.size(), moved);
        return;
    }
    // Moving B before A in "[A]", blank, "[B]" takes B without a blank and drops the one left
    // after A; the blank added here parts them again.
    if (parted && !movedEndsBlank)
        moved.append(Line{QByteArray(), newline()});
    // The blocks are found anew after the removal, and sections behind the moved one have slid
    // down by one: moving 0 before 2 inserts at what is now block 1.
    insertLines(blocks()[before > from ? before - 1 : before].begin, moved);
}

void TCodeListFile::RemoveSection(const QByteArray &name)
{
    const QList<Block> bs = blocks();
    const int i = sectionIndex(name);
    if (i < 0)
        throw std::invalid_argument("no section " + name.toStdString());
    // The section's own comments go with it, but the file's opening comments lie outside the block
    // and stay. bs still counts the removed section, which the test for the last one below relies
    // on.
    lines.remove(bs[i].begin, bs[i].end - bs[i].begin);
    // The last section's separator goes with it.
    if (i == bs.size() - 1)
        while (!lines.isEmpty() && blankText(text(lines.size() - 1)))
            lines.removeLast();
}
