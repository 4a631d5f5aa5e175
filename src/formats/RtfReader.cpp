#include "formats/RtfReader.h"
#include "platform/CodePage.h"
#include "platform/ColorRuns.h"
#include "platform/ColorRuns.h"
#include "platform/Memos.h"
#include "platform/Strings.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <vector>

namespace {

// Groups nested deeper than this share the innermost saved state: the parser
// keeps going with bounded memory instead of growing a stack per '{'.
constexpr size_t kMaxDepth = 4096;
// Numbers in control words are capped while they are read, so they cannot overflow.
constexpr long long kNumberCap = 1000000000LL;
constexpr int kMaxHalfPoints = 3276; // 1638 pt, the largest size word processors offer
// How often progress is told, in bytes read.
constexpr qsizetype kReportEvery = 64 * 1024;
// The length of those pieces of a run, in characters.
constexpr qsizetype kRunChunk = 64 * 1024;
// Comments read from one file at most, and how many characters their ranges may
// cover beyond eight times the text's length.
constexpr int kMaxMemos = 100000;
constexpr qsizetype kCoverableExtra = 1 << 16;

const char *iconvName(int cp, char *buf, size_t size)
{
    switch (cp) {
    case 1361: return "JOHAB";
    case 10000: return "MACINTOSH";
    case 20127: return "ASCII";
    case 20936: return "GB2312";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    default: break;
    }
    if (cp >= 28591 && cp <= 28599) {
        std::snprintf(buf, size, "ISO-8859-%d", cp - 28590);
        return buf;
    }
    std::snprintf(buf, size, "CP%d", cp);
    return buf;
}

// Byte-to-UTF-16 converters, opened on first use and kept for one read.
class Decoders {
public:
    Decoders() = default;
    Decoders(const Decoders &) = delete;
    Decoders &operator=(const Decoders &) = delete;
    ~Decoders()
    {
        for (auto &[cp, cd] : open)
            if (cd != invalid())
                iconv_close(cd);
    }

    void decode(int cp, const QByteArray &bytes, QString &out)
    {
        iconv_t cd = converter(cp);
        if (cd == invalid())
            cd = converter(1252);
        if (cd == invalid()) {
            out = QString::fromLatin1(bytes);
            return;
        }
        out.clear();
        AppendUtf16(cd, bytes, out);
    }

private:
    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }

    iconv_t converter(int cp)
    {
        auto it = open.find(cp);
        if (it != open.end())
            return it->second;
        char name[32];
        iconv_t cd = iconv_open("UTF-16LE", iconvName(cp, name, sizeof name));
        open.emplace(cp, cd);
        return cd;
    }

    std::unordered_map<int, iconv_t> open;
};

// Info: the document's properties, of which only the comment is read. Note: the
// text of an annotation (a comment on the text). Field: a short text that names
// or numbers something (an annotation's anchor, author, the document comment).
enum class Dest : unsigned char { Text, Skip, FontTable, ColorTable, Info, Note, Field };

enum class FieldKind : unsigned char { RangeStart, RangeEnd, Initials, Author, NoteRef, DocComment };

using CharState = RtfCharState;

struct TextRun {
    int start;
    int length;
    CharState format;
};

// A run whose colour or size the colouring shows, so that any will do.
struct Loose {
    TextRun run;
    bool anyColor = false, anySize = false;
    // Takes next in, when it follows and the two can have one format.
    bool join(const Loose &next)
    {
        CharState a = run.format, b = next.run.format;
        if (anyColor)
            a.color = b.color;
        else if (next.anyColor)
            b.color = a.color;
        if (anySize)
            a.halfPoints = b.halfPoints;
        else if (next.anySize)
            b.halfPoints = a.halfPoints;
        if (a != b)
            return false;
        run.format = a;
        run.length += next.run.length;
        anyColor = anyColor && next.anyColor;
        anySize = anySize && next.anySize;
        return true;
    }
};

struct State {
    CharState chr;
    Dest dest = Dest::Text;
    int uc = 1;        // fallback characters after \u
    bool dbch = false; // \af, \ab, \ai name the double-byte text's font and styles
};

enum class Kw : unsigned char {
    Break, Cell, Row, Char, U, Uc, B, I, Ul, UlNone, Strike, Plain, F, Fs, Cf, Deff,
    AnsiCpg, Ansi, Mac, Pc, Pca, Bin, FontTbl, ColorTbl, SkipDest, Red, Green, Blue,
    FCharset, Cpg, Loch, Dbch, Af, Ab, Ai, Info, Annotation, Chatn, Field,
};

struct KwInfo {
    Kw kw;
    char16_t ch = 0;
    FieldKind field = FieldKind::RangeStart;
};

const std::unordered_map<std::string_view, KwInfo> &keywords()
{
    static const std::unordered_map<std::string_view, KwInfo> table = [] {
        std::unordered_map<std::string_view, KwInfo> t = {
            {"par", {Kw::Break}}, {"line", {Kw::Break, u'\n'}}, {"sect", {Kw::Break}},
            {"row", {Kw::Row}}, {"nestrow", {Kw::Row}}, {"cell", {Kw::Cell}},
            {"nestcell", {Kw::Cell}},
            {"tab", {Kw::Char, u'\t'}}, {"emdash", {Kw::Char, 0x2014}},
            {"endash", {Kw::Char, 0x2013}}, {"lquote", {Kw::Char, 0x2018}},
            {"rquote", {Kw::Char, 0x2019}}, {"ldblquote", {Kw::Char, 0x201C}},
            {"rdblquote", {Kw::Char, 0x201D}}, {"bullet", {Kw::Char, 0x2022}},
            {"emspace", {Kw::Char, 0x2003}}, {"enspace", {Kw::Char, 0x2002}},
            {"qmspace", {Kw::Char, 0x2005}}, {"zwj", {Kw::Char, 0x200D}},
            {"zwnj", {Kw::Char, 0x200C}}, {"zwbo", {Kw::Char, 0x200B}},
            {"ltrmark", {Kw::Char, 0x200E}}, {"rtlmark", {Kw::Char, 0x200F}},
            {"u", {Kw::U}}, {"uc", {Kw::Uc}},
            {"b", {Kw::B}}, {"i", {Kw::I}}, {"ulnone", {Kw::UlNone}},
            {"strike", {Kw::Strike}}, {"striked", {Kw::Strike}},
            {"plain", {Kw::Plain}}, {"f", {Kw::F}}, {"fs", {Kw::Fs}}, {"cf", {Kw::Cf}},
            {"deff", {Kw::Deff}}, {"ansicpg", {Kw::AnsiCpg}}, {"ansi", {Kw::Ansi}},
            {"mac", {Kw::Mac}}, {"pc", {Kw::Pc}}, {"pca", {Kw::Pca}}, {"bin", {Kw::Bin}},
            {"fonttbl", {Kw::FontTbl}}, {"colortbl", {Kw::ColorTbl}},
            {"red", {Kw::Red}}, {"green", {Kw::Green}}, {"blue", {Kw::Blue}},
            {"fcharset", {Kw::FCharset}}, {"cpg", {Kw::Cpg}},
            {"loch", {Kw::Loch}}, {"hich", {Kw::Loch}}, {"rtlch", {Kw::Loch}},
            {"ltrch", {Kw::Loch}}, {"dbch", {Kw::Dbch}},
            {"af", {Kw::Af}}, {"ab", {Kw::Ab}}, {"ai", {Kw::Ai}},
            {"info", {Kw::Info}}, {"annotation", {Kw::Annotation}}, {"chatn", {Kw::Chatn}},
            {"atrfstart", {Kw::Field, 0, FieldKind::RangeStart}},
            {"atrfend", {Kw::Field, 0, FieldKind::RangeEnd}},
            {"atnid", {Kw::Field, 0, FieldKind::Initials}},
            {"atnauthor", {Kw::Field, 0, FieldKind::Author}},
            {"atnref", {Kw::Field, 0, FieldKind::NoteRef}},
            {"doccomm", {Kw::Field, 0, FieldKind::DocComment}},
        };
        // Every underline kind counts as underlined.
        for (std::string_view w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb",
                                   "ulhwave", "ulldash", "ulth", "ulthd", "ulthdash",
                                   "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave",
                                   "ulw", "ulwave"})
            t.emplace(w, KwInfo{Kw::Ul});
        // Groups whose content is not document text.
        for (std::string_view w :
             {"stylesheet", "header", "headerl", "headerr", "headerf", "footer",
              "footerl", "footerr", "footerf", "footnote", "pict", "shppict",
              "nonshppict", "shprslt", "do", "objdata", "objclass", "fldinst", "xe", "tc",
              "txe", "rxe", "bkmkstart", "bkmkend", "listtable", "listoverridetable",
              "rsidtbl", "revtbl", "filetbl", "pgdsctbl", "colorschememapping", "themedata",
              "latentstyles", "datastore", "generator", "xmlnstbl", "mmathPr", "userprops",
              "docvar", "template", "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc",
              "aftncn", "pn", "pntxta", "pntxtb", "falt", "panose", "fname", "blipuid",
              "nonesttables", "private", "passwordhash", "protusertbl", "fchars",
              "lchars"})
            t.emplace(w, KwInfo{Kw::SkipDest});
        return t;
    }();
    return table;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Font {
    QString name;
    int codePage = 0; // 0: the document's code page
};

class Reader {
public:
    Reader(const QByteArray &bytes, QTextCursor &cursor, const TProgress &progress, TColorSource *coloring)
        : begin(bytes.constData()), p(begin), end(begin + bytes.size()), cursor(cursor), progress(progress),
          nextReport(progress ? begin : end), coloring(coloring), base(cursor.position())
    {
    }

    // True when the colouring given took over the document's colours.
    bool colored() const { return handedOver; }

    void parse()
    {
        while (p < end && *p != '{')
            ++p;
        while (p < end) {
            if (p >= nextReport) // never true without a listener
                report();
            const char c = *p;
            if (c == '\\' && skipFallback > 0 && fallbackControl())
                continue;
            switch (c) {
            case '{':
                ++p;
                flushBytes();
                open();
                break;
            case '}':
                ++p;
                flushBytes();
                if (!close()) {
                    finish();
                    return;
                }
                break;
            case '\\':
                control();
                break;
            case '\r':
            case '\n':
            case '\0':
                ++p;
                break;
            default:
                textSpan();
            }
        }
        finish();
    }

private:
    void report()
    {
        progress(p - begin, end - begin);
        nextReport = p + std::min<qsizetype>(kReportEvery, end - p);
    }

    struct Control {
        std::string_view word; // empty for a control symbol
        char symbol = 0;
        long long param = 0;
        bool hasParam = false;
        int hex = -1; // \'hh value
    };

    // Reads the control word or symbol at p (which is at a backslash).
    Control parseControl()
    {
        Control c;
        ++p;
        if (p >= end)
            return c;
        if (isLetter(*p)) {
            const char *w = p;
            while (p < end && isLetter(*p))
                ++p;
            c.word = std::string_view(w, size_t(p - w));
            bool negative = false;
            if (p + 1 < end && *p == '-' && isDigit(p[1])) {
                negative = true;
                ++p;
            }
            if (p < end && isDigit(*p)) {
                c.hasParam = true;
                while (p < end && isDigit(*p)) {
                    if (c.param < kNumberCap)
                        c.param = c.param * 10 + (*p - '0');
                    ++p;
                }
                c.param = std::min(c.param, kNumberCap);
                if (negative)
                    c.param = -c.param;
            }
            if (p < end && *p == ' ')
                ++p;
            return c;
        }
        c.symbol = *p++;
        if (c.symbol == '\'') {
            int hi = p < end ? HexDigitValue(*p) : -1;
            if (hi < 0)
                return c;
            ++p;
            int lo = p < end ? HexDigitValue(*p) : -1;
            if (lo < 0)
                return c;
            ++p;
            c.hex = hi * 16 + lo;
        }
        return c;
    }

    // While skipping the fallback of a \u: drops one control, unless it is the
    // next \u (a fallback is never one, so the writer gave fewer than \uc said).
    bool fallbackControl()
    {
        if (p + 2 < end && p[1] == 'u' && (isDigit(p[2]) || p[2] == '-')) {
            skipFallback = 0;
            return false;
        }
        Control c = parseControl();
        if (c.word == "bin")
            skipBinary(c.param);
        --skipFallback;
        return true;
    }

    void skipBinary(long long n) { p += std::min<long long>(std::max(n, 0LL), end - p); }

    void textSpan()
    {
        const char *q = p;
        while (q < end && *q != '\\' && *q != '{' && *q != '}' && *q != '\r' && *q != '\n' &&
               *q != '\0')
            ++q;
        if (skipFallback > 0) {
            const long long n = std::min<long long>(skipFallback, q - p);
            p += n;
            skipFallback -= int(n);
        }
        if (q > p)
            starred = false;
        switch (st.dest) {
        case Dest::Text:
        case Dest::Note:
        case Dest::Field:
            bytes.append(p, q - p);
            break;
        case Dest::FontTable:
            for (const char *s = p; s < q; ++s) {
                if (*s == ';')
                    commitFont();
                else if (entryOpen)
                    bytes.append(*s);
            }
            break;
        case Dest::ColorTable:
            for (const char *s = p; s < q; ++s)
                if (*s == ';')
                    commitColor(true);
            break;
        case Dest::Skip:
        case Dest::Info:
            break;
        }
        p = q;
    }

    // Destinations whose text is kept as text.
    bool keepsText() const { return st.dest == Dest::Text || st.dest == Dest::Note || st.dest == Dest::Field; }

    void control()
    {
        const bool afterStar = std::exchange(starred, false);
        Control c = parseControl();
        if (c.hex >= 0) {
            if (keepsText() || (st.dest == Dest::FontTable && entryOpen))
                bytes.append(char(c.hex));
            return;
        }
        if (c.word.empty()) {
            symbol(c.symbol);
            return;
        }
        flushBytes();
        auto it = keywords().find(c.word);
        if (it == keywords().end())
            return;
        word(it->second, c.param, c.hasParam, afterStar);
    }

    void symbol(char s)
    {
        switch (s) {
        case '\\':
        case '{':
        case '}':
            if (keepsText() || (st.dest == Dest::FontTable && entryOpen))
                bytes.append(s);
            return;
        default:
            break;
        }
        flushBytes();
        switch (s) {
        case '*':
            // Skipped unless the word after it is a destination read here.
            starredFrom = st.dest;
            starred = st.dest != Dest::Skip;
            st.dest = Dest::Skip;
            break;
        case '~':
            emitChar(0x00A0);
            break;
        case '_':
            emitChar(u'-');
            break;
        case '\r':
        case '\n':
            if (st.dest == Dest::Text)
                paragraphBreak();
            break;
        default: // \- (optional hyphen) and the rest show nothing
            break;
        }
    }

    void word(KwInfo info, long long param, bool hasParam, bool afterStar = false)
    {
        const int n = int(param);
        const bool on = !hasParam || param != 0;
        if (info.kw == Kw::Bin) {
            skipBinary(param);
            return;
        }
        if (st.dest == Dest::Skip) {
            if (!afterStar || (info.kw != Kw::Annotation && info.kw != Kw::Field))
                return;
            st.dest = starredFrom;
        }
        if (st.dest == Dest::Info) {
            // Of the document's properties only its comment is kept.
            if (info.kw == Kw::Field && info.field == FieldKind::DocComment)
                beginField(info.field);
            return;
        }
        switch (info.kw) {
        case Kw::Info:
            st.dest = Dest::Info;
            return;
        case Kw::Annotation:
            if (st.dest != Dest::Text) {
                st.dest = Dest::Skip; // a comment in a comment, say
                return;
            }
            st.dest = Dest::Note;
            note.clear();
            noteRef.clear();
            return;
        case Kw::Field:
            if (info.field != FieldKind::DocComment && st.dest != Dest::FontTable && st.dest != Dest::ColorTable)
                beginField(info.field);
            return;
        case Kw::Chatn:
            // An annotation's mark: a comment without a range belongs here.
            if (st.dest == Dest::Text)
                notePoint = position();
            return;
        case Kw::FontTbl:
            st.dest = Dest::FontTable;
            entryOpen = false;
            return;
        case Kw::ColorTbl:
            st.dest = Dest::ColorTable;
            return;
        case Kw::SkipDest:
            st.dest = Dest::Skip;
            return;
        case Kw::U:
            if (hasParam) {
                const long long v = param < 0 ? param + 65536 : param;
                if (v >= 0 && v <= 0xFFFF)
                    emitChar(char16_t(v));
                skipFallback = st.uc;
            }
            return;
        case Kw::Uc:
            st.uc = std::clamp(n, 0, 255);
            return;
        default:
            break;
        }
        if (st.dest == Dest::FontTable) {
            if (info.kw == Kw::F) {
                commitFont();
                entryOpen = true;
                entryFont = n;
                entryCodePage = 0;
                entryName.clear();
            } else if (info.kw == Kw::FCharset) {
                entryCodePage = CodePageOfCharset(n);
            } else if (info.kw == Kw::Cpg) {
                entryCodePage = std::max(n, 0);
            }
            return;
        }
        if (st.dest == Dest::ColorTable) {
            const int v = std::clamp(n, 0, 255);
            if (info.kw == Kw::Red)
                red = v;
            else if (info.kw == Kw::Green)
                green = v;
            else if (info.kw == Kw::Blue)
                blue = v;
            return;
        }
        CharState &chr = st.chr;
        switch (info.kw) {
        case Kw::Break: paragraphBreak(info.ch == u'\n'); break;
        case Kw::Cell:
            if (st.dest == Dest::Text)
                pendingCell = true;
            break;
        case Kw::Row:
            pendingCell = false;
            paragraphBreak();
            break;
        case Kw::Char: emitChar(info.ch); break;
        case Kw::B: chr.bold = on; break;
        case Kw::I: chr.italic = on; break;
        case Kw::Ul: chr.underline = on; break;
        case Kw::UlNone: chr.underline = false; break;
        case Kw::Strike: chr.strike = on; break;
        case Kw::Plain:
            chr = CharState();
            chr.font = defaultFont;
            st.dbch = false;
            break;
        case Kw::Loch: st.dbch = false; break;
        case Kw::Dbch: st.dbch = true; break;
        // Some writers give Chinese runs their font and bold only this way.
        case Kw::Af:
            if (st.dbch)
                chr.font = n;
            break;
        case Kw::Ab:
            if (st.dbch)
                chr.bold = on;
            break;
        case Kw::Ai:
            if (st.dbch)
                chr.italic = on;
            break;
        case Kw::F: chr.font = n; break;
        case Kw::Fs: chr.halfPoints = hasParam ? std::clamp(n, 0, kMaxHalfPoints) : 24; break;
        case Kw::Cf: chr.color = std::max(n, 0); break;
        case Kw::Deff:
            defaultFont = n;
            if (chr.font < 0)
                chr.font = n;
            break;
        case Kw::AnsiCpg:
            if (n > 0)
                ansiCodePage = n;
            break;
        case Kw::Ansi: ansiCodePage = 1252; break;
        case Kw::Mac: ansiCodePage = 10000; break;
        case Kw::Pc: ansiCodePage = 437; break;
        case Kw::Pca: ansiCodePage = 850; break;
        default: break;
        }
    }

    void open()
    {
        skipFallback = 0;
        starred = false;
        if (stack.size() < kMaxDepth)
            stack.push_back(st);
        else
            ++overflow;
    }

    // False once the outermost group has closed.
    bool close()
    {
        skipFallback = 0;
        if (overflow > 0) {
            --overflow;
            return true;
        }
        if (st.dest == Dest::FontTable)
            commitFont();
        else if (st.dest == Dest::ColorTable)
            commitColor(false);
        if (stack.empty())
            return false;
        const Dest leaving = st.dest;
        st = stack.back();
        stack.pop_back();
        if (leaving == Dest::Field && st.dest != Dest::Field)
            commitField();
        else if (leaving == Dest::Note && st.dest != Dest::Note)
            commitNote();
        return !stack.empty();
    }

    // Where the next character read goes in the document.
    int position() const { return base + int(flushed + run.size()) - breaks; }

    void beginField(FieldKind kind)
    {
        st.dest = Dest::Field;
        fieldKind = kind;
        fieldText.clear();
    }

    void commitField()
    {
        const QString value = fieldText.trimmed();
        switch (fieldKind) {
        case FieldKind::RangeStart: rangeStarts.insert(value, position()); break;
        case FieldKind::RangeEnd: rangeEnds.insert(value, position()); break;
        case FieldKind::Initials: noteInitials = value; break;
        case FieldKind::Author: noteAuthor = value; break;
        case FieldKind::NoteRef: noteRef = value; break;
        case FieldKind::DocComment: docComment = value; break;
        }
        fieldText.clear();
    }

    void commitNote()
    {
        notes.push_back({noteRef, note.trimmed(), noteAuthor.isEmpty() ? noteInitials : noteAuthor,
                         notePoint >= 0 ? notePoint : position()});
        note.clear();
        noteRef.clear();
        noteAuthor.clear();
        noteInitials.clear();
        notePoint = -1;
    }

    // Puts the annotations read on their text, once all of it is in.
    void applyNotes()
    {
        QTextDocument &doc = *cursor.document();
        const int end = cursor.position();
        auto isText = [&](int pos) {
            return pos >= base && pos < end && doc.characterAt(pos) != QChar::ParagraphSeparator;
        };
        QString unplaced;
        int id = notes.empty() ? 0 : FreshMemoId(doc);
        int placed = 0; // the limit counts memos, not ids (ids may start high)
        // Every memo on a character costs there: a file with a great many comments
        // over long ranges gets the rest on a point only, so reading stays quick.
        qsizetype covered = 0;
        const qsizetype coverable = 8 * qsizetype(end - base) + kCoverableExtra;
        for (const Note &n : notes) {
            int from = rangeStarts.value(n.ref, -1), to = rangeEnds.value(n.ref, -1);
            if (!n.ref.isEmpty() && from >= 0 && to > from && covered + (to - from) > coverable)
                to = from + 1;
            if (n.ref.isEmpty() || from < 0 || to <= from) {
                // A comment on a point: on the character before its mark, else the one after.
                from = isText(n.point - 1) ? n.point - 1 : n.point;
                to = from + 1;
            }
            // A range over line breaks alone holds no memo.
            if (placed < kMaxMemos && (isText(from) || to - from > 1) && PutMemo(cursor, from, to, n.text, n.author, id)) {
                ++id;
                ++placed;
                covered += to - from;
            } else if (!n.text.isEmpty())
                unplaced += (unplaced.isEmpty() ? QString() : QStringLiteral("\n")) + n.text;
        }
        // A comment with no text to hold it (an empty document) is not lost.
        QString comment = docComment;
        if (!unplaced.isEmpty())
            comment += (comment.isEmpty() ? QString() : QStringLiteral("\n")) + unplaced;
        if (!comment.isEmpty())
            PutDocumentMemo(doc, comment);
    }

    void commitFont()
    {
        flushBytes();
        if (!entryOpen)
            return;
        fonts.insert(entryFont, Font{entryName.trimmed(), entryCodePage});
        entryOpen = false;
        entryName.clear();
    }

    // At ';' every entry counts (an empty one is "automatic"); at the end of the
    // table only one that gave a component.
    void commitColor(bool always)
    {
        if (red >= 0 || green >= 0 || blue >= 0)
            colors.push_back(QColor(std::max(red, 0), std::max(green, 0), std::max(blue, 0)));
        else if (always)
            colors.push_back(QColor());
        red = green = blue = -1;
    }

    int codePageOf(int font) const
    {
        auto it = fonts.constFind(font);
        return it != fonts.constEnd() && it->codePage > 0 ? it->codePage : ansiCodePage;
    }

    // Decodes the pending 8-bit text in the code page of the font it was written in.
    void flushBytes()
    {
        if (bytes.isEmpty())
            return;
        bool ascii = true;
        for (char b : std::as_const(bytes))
            if (static_cast<unsigned char>(b) >= 0x80) {
                ascii = false;
                break;
            }
        const int cp = st.dest == Dest::FontTable
                           ? (entryCodePage > 0 ? entryCodePage : ansiCodePage)
                           : codePageOf(st.chr.font);
        if (ascii)
            decoded = QString::fromLatin1(bytes);
        else
            decoders.decode(cp, bytes, decoded);
        bytes.resize(0);
        if (st.dest == Dest::Text)
            appendText(decoded);
        else if (st.dest == Dest::Note)
            note += decoded;
        else if (st.dest == Dest::Field)
            fieldText += decoded;
        else if (st.dest == Dest::FontTable && entryOpen)
            entryName += decoded;
    }

    void emitChar(char16_t ch)
    {
        flushBytes();
        if (st.dest == Dest::Text)
            appendText(QStringView(&ch, 1));
        else if (st.dest == Dest::Note)
            note += QChar(ch);
        else if (st.dest == Dest::Field)
            fieldText += QChar(ch);
        else if (st.dest == Dest::FontTable && entryOpen)
            entryName += QChar(ch);
    }

    void startRun()
    {
        // Read straight into the document, a long run is cut after a paragraph end
        // (where its next character takes the format it would take anyway), so
        // that progress counts the inserting too.
        if (!run.isEmpty() && (runFormat != st.chr || (progress && !coloring && run.size() >= kRunChunk &&
                                                        run.endsWith(QLatin1String("\r\n")))))
            flushRun();
        if (run.isEmpty())
            runFormat = st.chr;
    }

    void appendText(QStringView s)
    {
        if (s.isEmpty())
            return;
        startRun();
        if (pendingCell) {
            run += u'\t';
            pendingCell = false;
        }
        // Line breaks and frame marks inside text would make blocks or frames of
        // their own; breaks become paragraph breaks, frame marks are dropped.
        qsizetype from = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (c != u'\r' && c != u'\n' && c != 0x2028 && c != 0x2029 && c != 0xFDD0 &&
                c != 0xFDD1 && c != 0)
                continue;
            run += s.mid(from, i - from);
            from = i + 1;
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n')
                ++i, ++from;
            if (c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029)
                addBreak();
        }
        run += s.mid(from);
    }

    // line: \line, which in a comment's text is a new line (LF) rather than a
    // paragraph break (CR LF), so that memos come back as they were written.
    void paragraphBreak(bool line = false)
    {
        if (st.dest == Dest::Note || st.dest == Dest::Field) {
            (st.dest == Dest::Note ? note : fieldText) += line ? QStringLiteral("\n") : QStringLiteral("\r\n");
            return;
        }
        pendingCell = false;
        // The break takes the format in force at it, which the next paragraph
        // keeps while it is empty.
        startRun();
        addBreak();
    }

    // Read text holds its paragraph breaks as CR LF, as the editor reports them
    // and the colouring reads them; the document makes one break of each.
    void addBreak()
    {
        run += u'\r';
        run += u'\n';
        ++breaks;
    }

    QTextCharFormat formatOf(const CharState &c) const
    {
        QTextCharFormat f;
        auto font = fonts.constFind(c.font);
        if (font != fonts.constEnd() && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        if (c.halfPoints > 0)
            f.setFontPointSize(c.halfPoints / 2.0);
        if (c.color >= 0 && size_t(c.color) < colors.size() && colors[size_t(c.color)].isValid())
            f.setForeground(colors[size_t(c.color)]);
        if (c.bold)
            f.setFontWeight(QFont::Bold);
        if (c.italic)
            f.setFontItalic(true);
        if (c.underline)
            f.setFontUnderline(true);
        if (c.strike)
            f.setFontStrikeOut(true);
        return f;
    }

    void flushRun()
    {
        if (run.isEmpty())
            return;
        flushed += run.size();
        if (!coloring) {
            // Nothing to colour: the document is all that is kept.
            cursor.insertText(run, cachedFormat(runFormat));
        } else {
            if (!runs.empty() && runs.back().format == runFormat)
                runs.back().length += int(run.size());
            else
                runs.push_back({int(text.size()), int(run.size()), runFormat});
            text += run;
        }
        run.resize(0);
    }

    // One format made per distinct state: a document has a few dozen.
    const QTextCharFormat &cachedFormat(const CharState &c)
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (it->first == c)
                return it->second;
        made.emplace_back(c, formatOf(c));
        return made.back().second;
    }

    void insert(const std::vector<TextRun> &pieces)
    {
        for (const TextRun &r : pieces)
            cursor.insertText(QString::fromRawData(text.constData() + r.start, r.length), cachedFormat(r.format));
    }

    // The runs with colour and mark size left to the colouring wherever it gives
    // exactly them; empty when any character in a coloured stretch looks otherwise
    // (the document's own colour would be covered), or when nothing is left to it.
    std::vector<TextRun> handedToColoring(const TColorRuns &shown) const
    {
        std::vector<Loose> out;
        if (shown.empty())
            return {};
        const int size = int(text.size());
        size_t ci = 0;
        for (const TextRun &r : runs) {
            const int runEnd = r.start + r.length;
            for (int d = r.start; d < runEnd;) {
                while (ci < shown.size() && shown[ci].end() <= d)
                    ++ci;
                const bool in = ci < shown.size() && shown[ci].start <= d;
                const int color = in ? shown[ci].color : -1;
                const bool mark = in && shown[ci].mark;
                const int limit = in ? shown[ci].end() : (ci < shown.size() ? shown[ci].start : INT_MAX);
                const int n = std::min(runEnd, limit) - d;
                // A break's CR and LF go in together (the colouring never parts them).
                const int stop = d + n;
                if (stop < size && text[stop] == u'\n' && text[stop - 1] == u'\r')
                    return {};
                // What the colouring shows is free in the document's own format:
                // it takes its neighbour's, so that whole segments join the text
                // around them in one run.
                Loose piece{{d, n, r.format}, color != -1, mark};
                if (piece.anyColor) {
                    if (!hasColor(piece.run.format.color, ColorFromNumber(color).rgb()))
                        return {};
                    piece.run.format.color = 0;
                }
                if (piece.anySize) {
                    if (piece.run.format.halfPoints != 2 * kTagMarkPoints)
                        return {};
                    piece.run.format.halfPoints = 0;
                }
                if (out.empty() || !out.back().join(piece))
                    out.push_back(piece);
                d += n;
            }
        }
        std::vector<TextRun> pieces;
        pieces.reserve(out.size());
        for (const Loose &l : out)
            pieces.push_back(l.run);
        return pieces;
    }

    bool hasColor(int index, QRgb rgb) const
    {
        return index >= 0 && size_t(index) < colors.size() && colors[size_t(index)].isValid() &&
               colors[size_t(index)].rgb() == rgb;
    }

    void finish()
    {
        flushBytes();
        flushRun();
        if (coloring && base == 0 && !text.isEmpty()) {
            coloring->Scan(text);
            const std::vector<TextRun> pieces = handedToColoring(coloring->Runs());
            handedOver = !pieces.empty();
            if (handedOver) {
                // The document's own runs (millions in a long coded text) are not
                // needed any more, and the document is about to take its room.
                std::vector<TextRun>().swap(runs);
                insert(pieces);
            } else {
                insert(runs);
            }
        } else if (coloring) {
            insert(runs);
        }
        applyNotes();
    }

public:
    // The text read, line breaks as CR LF.
    QString takeText() { return std::move(text); }

private:
    const char *begin;
    const char *p;
    const char *end;
    QTextCursor &cursor;
    const TProgress &progress;
    const char *nextReport;
    TColorSource *coloring;
    bool handedOver = false;

    State st;
    std::vector<State> stack;
    size_t overflow = 0;
    int skipFallback = 0;
    bool pendingCell = false;

    int ansiCodePage = 1252;
    int defaultFont = -1;
    QHash<int, Font> fonts;
    std::vector<QColor> colors;

    bool entryOpen = false;
    int entryFont = 0;
    int entryCodePage = 0;
    QString entryName;
    int red = -1, green = -1, blue = -1;

    // Annotations: each one's range, from its start and end anchors, by name.
    struct Note {
        QString ref;
        QString text;
        QString author;
        int point; // where its mark stood
    };
    const int base; // where the reading started in the document
    bool starred = false; // the last control was \*
    Dest starredFrom = Dest::Text;
    FieldKind fieldKind = FieldKind::RangeStart;
    QString fieldText;
    QString note, noteRef, noteAuthor, noteInitials;
    int notePoint = -1;
    QHash<QString, int> rangeStarts, rangeEnds;
    std::vector<Note> notes;
    QString docComment;

    QByteArray bytes; // 8-bit text not decoded yet
    QString decoded;
    QString run; // text in runFormat not collected yet
    CharState runFormat;
    // With a colouring to work out, everything read, as one text and the runs of
    // it in one format each: put into the document at the end, once it is known
    // what the colouring shows.
    QString text;
    qsizetype flushed = 0; // characters out of run so far
    int breaks = 0;        // paragraph breaks among them and in run
    std::vector<TextRun> runs;
    std::vector<std::pair<CharState, QTextCharFormat>> made;
    Decoders decoders;
};

} // namespace

int CodePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return 1252; // symbol fonts: the bytes pick glyphs of the font itself
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

bool ParseRtf(const QByteArray &bytes, QTextCursor &cursor, const TProgress &progress, TColorSource *coloring,
              QString *coloredText)
{
    Reader reader(bytes, cursor, progress, coloring);
    reader.parse();
    if (reader.colored() && coloredText)
        *coloredText = reader.takeText();
    return reader.colored();
}
