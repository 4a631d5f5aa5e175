/*
 * Checks the conversion between QTextDocument and RTF bytes in both directions, then the same path
 * through the editor's load and save. The helpers reduce a document to plain strings, so formats
 * and text can be compared with ordinary string expectations. Writer tests build a document, pass
 * it through WriteRtf and ReadRtf, and compare the two ends; reader tests feed literal bytes or
 * fixture files and compare with expected text and formats. The last tests go through TRichEdit,
 * where positions count CR and LF separately. Where a result depends on the ANSI code set, a
 * CodeSetScope must be alive before the read.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "TestSupport.h"
#include "editor/DocumentFiles.h"
#include "codelist/TagInfo.h"
#include "coding/Coloring.h"
#include "coding/Highlighter.h"
#include "editor/EditorMemos.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "editor/RichEdit.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"

namespace {

// "family size #rrggbb bius", "-" for what is not set.
QString Describe(const QTextCharFormat &f)
{
    // Only the first family counts; value(0) gives an empty string when the list is empty, which
    // is then shown as "-".
    const QString family = f.fontFamilies().toStringList().value(0);
    QString d = family.isEmpty() ? "-" : family;
    d += ' ' + (f.fontPointSize() > 0 ? QString::number(f.fontPointSize()) : "-");
    // The property is tested because an unset foreground still returns a black brush, which would
    // look the same as black set on purpose.
    d += ' ' + (f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color().name() : "-");
    QString styles;
    // Anything at or above Bold counts as "b", so heavier weights are not told apart.
    if (f.fontWeight() >= QFont::Bold)
        styles += 'b';
    if (f.fontItalic())
        styles += 'i';
    if (f.fontUnderline())
        styles += 'u';
    if (f.fontStrikeOut())
        styles += 's';
    return styles.isEmpty() ? d : d + ' ' + styles;
}

// The document as "format|text" runs, "¶" between paragraphs.
std::string Runs(const QTextDocument &doc)
{
    QStringList runs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin())
            runs << QStringLiteral("¶");
        // Starts empty in each paragraph. Describe never returns an empty string, so the first
        // fragment of a paragraph opens a new run and is never appended to the "¶" before it.
        QString last;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // Neighbouring fragments with the same description are joined, so two documents
            // compare equal even if Qt split their text into fragments differently.
            const QString d = Describe(it.fragment().charFormat());
            if (d == last)
                runs.last() += it.fragment().text();
            else
                runs << d + '|' + it.fragment().text();
            last = d;
        }
    }
    return runs.join(" ‖ ").toStdString();
}

// Format of the first occurrence of text, which must be in one format throughout.
std::string FormatOf(const QTextDocument &doc, const char *text)
{
    // The search ignores case and stays within one paragraph, so a probe must not occur earlier in
    // other capitals, nor span a paragraph break.
    QTextCursor c = doc.find(QString::fromUtf8(text));
    if (c.isNull())
        return std::string("not found: ") + text;
    QString d;
    for (int pos = c.selectionStart(); pos < c.selectionEnd(); ++pos) {
        // A cursor needs a non-const document; it is only moved and read here, so the document is
        // not changed.
        QTextCursor one(const_cast<QTextDocument *>(&doc));
        // charFormat() describes the character before the cursor, hence the + 1: the character at
        // 0 is read with the cursor at 1.
        one.setPosition(pos + 1);
        const QString here = Describe(one.charFormat());
        if (!d.isEmpty() && here != d)
            return ("mixed: " + d + " / " + here).toStdString();
        d = here;
    }
    return d.toStdString();
}

// Paragraphs joined by "\n", every character as it is (toPlainText would turn
// no-break spaces into spaces).
std::string Text(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks.join('\n').toStdString();
}

// Each call reads into a new document, so results cannot depend on what an earlier call left
// behind.
std::string ReadText(const QByteArray &rtf)
{
    QTextDocument doc;
    ReadRtf(rtf, doc);
    return Text(doc);
}

// Sets the ANSI code set for the length of a test. The destructor also runs when an ASSERT leaves
// the test early. It does not put an earlier set back, so scopes should not be nested.
struct CodeSetScope {
    explicit CodeSetScope(const char *cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};

// An empty family, zero points or an invalid colour leaves that property unset, which Describe
// shows as "-". The styles are bits: 1 bold, 2 italic, 4 underline, 8 strike out, so 2 | 4 | 8 is
// described as "ius".
QTextCharFormat Format(const QString &family, double points, QColor color, int styles)
{
    QTextCharFormat f;
    if (!family.isEmpty())
        f.setFontFamilies({family});
    if (points > 0)
        f.setFontPointSize(points);
    if (color.isValid())
        f.setForeground(color);
    if (styles & 1)
        f.setFontWeight(QFont::Bold);
    // These three are stored even when false; Describe reads the value, so a stored false and an
    // unset property look alike.
    f.setFontItalic(styles & 2);
    f.setFontUnderline(styles & 4);
    f.setFontStrikeOut(styles & 8);
    return f;
}

} // namespace

TEST(RtfWriter, SaveAndReopenKeepsTextAndEveryCharactersFormat)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Plain start ");
    c.insertText(QString::fromUtf8("中文访谈"), Format(QString::fromUtf8("宋体"), 12, QColor(), 0));
    c.insertText("<A>", Format("Arial", 9, QColor(255, 0, 0), 1));
    c.insertText(QString::fromUtf8("编码"), Format("Arial", 12, QColor(255, 0, 0), 0));
    c.insertText("</A>", Format("Arial", 9, QColor(255, 0, 0), 1));
    c.insertText(" back to none");
    c.insertBlock();
    c.insertText("styles", Format("Times New Roman", 10.5, QColor(0, 0, 255), 2 | 4 | 8));
    // The family name holds the characters that delimit a font table entry, so it comes back whole
    // only if the writer escapes them and the reader undoes that. The 0 leaves the size unset.
    c.insertText(QString::fromUtf8(" \\{braces}\ttab é😀 "), Format("A;B{x}", 0, QColor(0, 128, 0), 1));
    c.insertBlock();
    c.insertBlock();
    c.insertText("after empty", Format("", 20, QColor(), 4));

    const QByteArray rtf = WriteRtf(doc);
    for (char ch : rtf)
        ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << rtf.constData();
    for (const char *piece : {"\\ansicpg", "\\uc1", "{\\fonttbl", "{\\colortbl;", "\\fs18",
                              "\\u20013?", "\\u-10179?\\u-8704?", "\\\\\\{braces\\}",
                              "\\tab ", "\\u233?"})
        EXPECT_TRUE(rtf.contains(piece)) << piece << "\n" << rtf.constData();
    // \par separates paragraphs and does not end the last one: the four blocks here need three.
    // One more at the end would add an empty paragraph on reopening.
    EXPECT_EQ(rtf.count("\\par\n"), doc.blockCount() - 1);
    EXPECT_FALSE(rtf.endsWith("\\par}")) << rtf.constData();

    QTextDocument back;
    ReadRtf(rtf, back);
    EXPECT_EQ(Text(back), Text(doc));
    EXPECT_EQ(Runs(back), Runs(doc));
    EXPECT_EQ(FormatOf(back, "<A>"), "Arial 9 #ff0000 b");
    // Writing what was read must give the same bytes, so repeated saves do not drift.
    EXPECT_EQ(WriteRtf(back), rtf);
}

// An empty line keeps its own size, not that of the tag mark before its break, so
// the gap after a coded line looks the same after a save and reopen.
TEST(RtfWriter, EmptyLineKeepsItsOwnFormat)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const QTextCharFormat text = Format("Arial", 14, QColor(), 0);
    c.insertText("said", text);
    c.insertText("</hp>", Format("Arial", 9, QColor(0, 128, 0), 0));
    // The second argument is the new block's own character format. An empty line has no fragment
    // to carry a size, so this is the only place its 14 points are kept; the mark before the break
    // has 9.
    c.insertBlock(QTextBlockFormat(), text);
    c.insertBlock(QTextBlockFormat(), text);
    c.insertText("next", text);
    QTextDocument back;
    ReadRtf(WriteRtf(doc), back);
    ASSERT_EQ(back.blockCount(), 3);
    EXPECT_EQ(back.findBlockByNumber(1).charFormat().fontPointSize(), 14);
    EXPECT_EQ(Text(back), Text(doc));
}

TEST(RtfWriter, PlainTextRoundTrips)
{
    // Covers the empty document, which still has one block, a lone break, which makes two, and
    // "a\n\nb\n", which makes four with the last one empty. Spaces at both ends must survive too.
    for (const char *text : {"", "\n", "a\n\nb\n", "x\\{}\ty", "  lead and trail  "}) {
        QTextDocument doc;
        doc.setPlainText(QString::fromUtf8(text));
        QTextDocument back;
        ReadRtf(WriteRtf(doc), back);
        EXPECT_EQ(Text(back), Text(doc)) << text;
        EXPECT_EQ(back.blockCount(), doc.blockCount()) << text;
    }
}

TEST(RtfReader, ControlWordsAndSymbols)
{
    struct Case {
        const char *body;
        const char *text;
    } cases[] = {
        {"a\\par b\\line c\\tab d", "a\nb\nc\td"},
        {"\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet", "—–‘’“”•"},
        {"a\\~b\\-c\\_d", "a\u00A0bc-d"},
        {"\\\\ \\{ \\}", "\\ { }"},
        {"caf\\'e9 \\'80", "café €"},
        {"\\u20013?\\u25991?", "中文"},
        {"\\uc0\\u20013\\u25991 x", "中文x"},
        {"\\uc2\\u20013\\'3f\\'3fx", "中x"},
        {"{\\uc2\\u20013}ab", "中ab"},
        {"\\u-3913?\\u-10179?\\u-8704?", "\uF0B7😀"},
        {"\\u55357?\\u56832?", "😀"},
        {"a\\unknownword12 b\\zzz c", "abc"},
        {"{\\*\\unknowndest hidden}shown", "shown"},
        {"{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}{\\footer F}text", "text"},
        {"{\\pict\\pngblip 89504e47\\bin3 }{x}after", "after"},
        {"{\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt link}}", "link"},
        {"a\\cell b\\cell\\row c", "a\tb\nc"},
        {"a\r\nb\\\r\nc", "ab\nc"},
        {"x\\'0d\\'0ay", "x\ny"},
        {"\\b\\fs24 bold}ignored after the end", "bold"},
    };
    // The space after \ansi ends that control word and is not text. No font table or code page is
    // given, so \'e9 and \'80 show the reader's default for \ansi.
    for (const Case &k : cases)
        EXPECT_EQ(ReadText(QByteArray("{\\rtf1\\ansi ") + k.body + "}"), k.text)
            << k.body;
}

TEST(RtfReader, CharacterFormattingFollowsGroups)
{
    // The colour table begins with an empty entry, so \cf0 is the automatic colour, \cf1 red and
    // \cf2 blue. \deff0 makes Arial the font wherever none is chosen, and the one \plain goes back
    // to.
    const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fswiss Courier New;}}"
                            "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
    // Sizes are halved: \fs30 is 15 points. An index outside its table leaves the property unset,
    // so \f7 gives no family at all rather than the default Arial. Closing a group brings back the
    // format from before it, as "back" shows by being bold and without colour.
    struct Case {
        const char *body;
        const char *probe;
        const char *format;
    } cases[] = {
        {"\\fs18 nine", "nine", "Arial 9 -"},
        {"{\\b\\i\\ul\\strike all}none", "none", "Arial - -"},
        {"{\\b\\i\\ul\\strike all}none", "all", "Arial - - bius"},
        {"\\b\\i\\ul\\strike x\\b0\\i0\\ulnone\\strike0 off", "off", "Arial - -"},
        {"\\ul x\\ul0 off", "off", "Arial - -"},
        {"\\uldb double", "double", "Arial - - u"},
        {"\\f1\\cf2\\fs30 x\\plain plain", "plain", "Arial - -"},
        {"\\f1\\cf2\\fs30 blue", "blue", "Courier New 15 #0000ff"},
        {"\\cf1 red\\cf0 auto", "auto", "Arial - -"},
        {"\\cf9 nosuch", "nosuch", "Arial - -"},
        {"\\f7 unknownfont", "unknownfont", "- - -"},
        {"{\\b outer{\\b0\\cf1 inner}back}", "back", "Arial - - b"},
    };
    for (const Case &k : cases) {
        QTextDocument doc;
        ReadRtf(head + k.body + "}", doc);
        EXPECT_EQ(FormatOf(doc, k.probe), k.format) << k.body;
    }
}

TEST(RtfReader, EightBitTextInTheCodePageOfTheFontCharset)
{
    // The font's \fcharset wins over \ansicpg, which serves only fonts that name no charset. The
    // second byte of a pair may be an ordinary letter: \'d5 followed by Z is the one character 語.
    // A lead byte with nothing after it becomes U+FFFD. In the last row the code page changes with
    // the font in the middle of the text.
    struct Case {
        const char *header; // \ansicpg and the font's \fcharset
        const char *bytes;
        const char *text;
    } cases[] = {
        {"\\ansicpg1252{\\fonttbl{\\f0\\fcharset134 SimSun;}}", "\\'d6\\'d0\\'ce\\'c4", "中文"},
        {"\\ansicpg936{\\fonttbl{\\f0 SimSun;}}", "\\'d6\\'d0\\'ce\\'c4", "中文"},
        {"\\ansicpg936{\\fonttbl{\\f0\\fcharset0 Arial;}}", "caf\\'e9", "café"},
        {"{\\fonttbl{\\f0\\fcharset134 SimSun;}}", "\\'c8\\'d5\\'b1\\'be\\'d5Z", "日本語"},
        {"{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}", "\\'82\\'b1\\'82\\'f1", "こん"},
        {"{\\fonttbl{\\f0\\fcharset136 MingLiU;}}", "\\'a4\\'a4\\'a4\\'e5", "中文"},
        {"{\\fonttbl{\\f0\\fcharset129 Batang;}}", "\\'c7\\'d1", "한"},
        {"{\\fonttbl{\\f0\\fcharset204 Arial;}}", "\\'cf\\'f0\\'e8", "При"},
        {"{\\fonttbl{\\f0\\fcharset161 Arial;}}", "\\'e1", "α"},
        {"{\\fonttbl{\\f0\\fcharset238 Arial;}}", "\\'b9", "ą"},
        {"{\\fonttbl{\\f0\\fcharset222 Tahoma;}}", "\\'a1", "ก"},
        {"{\\fonttbl{\\f0\\fcharset177 David;}}", "\\'e0", "א"},
        {"{\\fonttbl{\\f0\\fcharset134 SimSun;}}", "\\'d6", "\uFFFD"},
        {"{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset0 Arial;}}",
         "\\'d6\\'d0\\f1\\'e9", "中é"},
    };
    for (const Case &k : cases) {
        const QByteArray rtf =
            QByteArray("{\\rtf1\\ansi") + k.header + "\\f0 " + k.bytes + "}";
        EXPECT_EQ(ReadText(rtf), k.text) << rtf.constData();
    }
    // Font names are in their own charset, or \u.
    QTextDocument doc;
    ReadRtf("{\\rtf1{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1 \\u23435?\\u20307?;}}"
            "\\f0 a\\f1 b}",
            doc);
    EXPECT_EQ(FormatOf(doc, "a"), "宋体 - -");
    EXPECT_EQ(FormatOf(doc, "b"), "宋体 - -");
}

TEST(RtfReader, FilesFromWordProcessors)
{
    // The text is compared in full, the formats only at the listed probes, and each probe is
    // looked up at its first occurrence.
    struct Case {
        const char *file;
        const char *text;
        std::vector<std::pair<const char *, const char *>> formats;
    } cases[] = {
        {"wordpad_gb2312.rtf",
         "中文访谈记录: <A>你好</A>\n日本語 small italic under gone\n日本語",
         {{"中文访谈记录", "宋体 11 -"},
          {"<A>", "Calibri 11 #ff0000 b"},
          {"你好", "宋体 11 -"},
          {"small", "Calibri 9 -"},
          {"italic", "Calibri 11 #0000ff i"},
          {"under", "Calibri 11 #0000ff u"},
          {"gone", "Calibri 11 #0000ff s"}}},
        {"word_like.rtf",
         "Opening 中文coded\u00A0—–‘’“”•-\nПривет Пр Дx\tlink\nAfter pict\nnext",
         {{"Opening", "Times New Roman 12 -"},
          {"中文", "SimSun 12 -"},
          {"coded", "Times New Roman 12 #008000 b"},
          {"Привет", "Arial Cyr 12 -"},
          {"link", "Times New Roman 12 #008000 u"}}},
        {"libreoffice.rtf",
         "访谈记录：粗体 Bold and italic under gone\n<A>红色</A> small café — “quoted”\n",
         {{"访谈记录", "SimSun - -"},
          {"粗体", "Liberation Serif - - b"},
          {"Bold", "Liberation Serif - - b"},
          {"italic", "Liberation Serif - - i"},
          {"under", "Liberation Serif - - u"},
          {"gone", "Liberation Serif - - s"},
          {"<A>", "Liberation Serif - #ff0000"},
          {"small", "Liberation Serif 7 -"}}},
        {"pandoc.rtf",
         "标题\n访谈 粗体 and italic text with code and a tab.\n"
         "Second paragraph: café — “quoted” 😀 {braces}\n",
         {{"标题", "Helvetica 18 - b"}, {"粗体", "Helvetica - - b"}, {"code", "Courier - -"}}},
    };
    for (const Case &k : cases) {
        const QByteArray bytes = ReadBytes(DataPath(QString("rtf/") + k.file));
        // Checked first because bytes not recognised as RTF are read as plain text, and the
        // failures after that would be misleading.
        ASSERT_TRUE(LooksLikeRtf(bytes)) << k.file;
        QTextDocument doc;
        ReadRtf(bytes, doc);
        EXPECT_EQ(Text(doc), k.text) << k.file;
        for (const auto &[probe, format] : k.formats)
            EXPECT_EQ(FormatOf(doc, probe), format)
                << k.file << ": " << probe;
    }
}

TEST(RtfReader, DamagedInputReadsWhatItCan)
{
    // Every cut of a real file reads without failing.
    const QByteArray word = ReadBytes(DataPath("rtf/word_like.rtf"));
    // An empty file would leave the loop below with nothing to cut, and the random damage further
    // down with no byte to change.
    ASSERT_FALSE(word.isEmpty());
    // Nothing is compared here: a cut fails the test only by a crash, an exception or a hang. The
    // whole file is included as the last cut.
    for (qsizetype n = 0; n <= word.size(); ++n)
        ReadText(word.left(n));
    // Adding 5, the length of "coded", cuts right after the word, so all text up to there must
    // come through.
    EXPECT_EQ(ReadText(word.left(word.indexOf("coded") + 5)), "Opening 中文coded");

    // Groups nested far deeper than any file needs.
    const int depth = 100000;
    // A reader that calls itself for each group could run out of stack at this depth. The space
    // before "after" belongs to the text, since no control word precedes it.
    const QByteArray deep = "{\\rtf1 " + QByteArray(depth, '{') + "\\b deep" +
                            QByteArray(depth, '}') + " after}";
    QTextDocument doc;
    ReadRtf(deep, doc);
    EXPECT_EQ(Text(doc), "deep after");

    // Numbers too large for any integer, and cut-off escapes.
    EXPECT_EQ(ReadText("{\\rtf1 \\fs99999999999999999999999 a\\u99999999999999999999?b"
                       "\\uc99999999999999999 \\u-99999999999999999999 c\\f-99999999999999 d"
                       "\\bin99999999999999999999"),
              "ab");
    // An escape cut off by the end of input yields no character, not even a replacement mark, and
    // surplus closing braces are ignored.
    EXPECT_EQ(ReadText("{\\rtf1 x\\'"), "x");
    EXPECT_EQ(ReadText("{\\rtf1 x\\'4"), "x");
    EXPECT_EQ(ReadText("{\\rtf1 x\\"), "x");
    EXPECT_EQ(ReadText("{\\rtf1 x}}}}"), "x");

    // Random damage to a real file never brings the reader down.
    QRandomGenerator random(20240101);
    for (int round = 0; round < 300; ++round) {
        // Each round starts from the undamaged file, so damage does not pile up. Positions may
        // repeat, so at most eight bytes differ.
        QByteArray bytes = word;
        for (int k = 0; k < 8; ++k)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        ReadText(bytes);
    }
}

TEST(RtfReader, TextThatIsNotRtfIsEightBitPlainText)
{
    // The plain text below has no header naming its encoding, so the code set decides that \xe9 is
    // é.
    CodeSetScope cs("ISO-8859-1");
    QTextDocument doc;
    // The length is given because the data holds a zero byte, at which a C string would end. CR
    // LF, CR, LF and CR LF are one break each, which makes five blocks, and the zero byte is
    // dropped.
    ReadRtf(QByteArray("caf\xe9\r\nb\rc\nd\0x\r\n", 15), doc);
    EXPECT_EQ(doc.blockCount(), 5);
    EXPECT_EQ(Text(doc), "café\nb\nc\ndx\n");
    // Eleven is counted in UTF-8 bytes: six for "- - -|" and five for "café", whose é takes two.
    EXPECT_EQ(Runs(doc).substr(0, 11), "- - -|café");

    // White space may come before the header and the version digit may be absent, but the letters
    // must be lower case.
    struct Case {
        const char *bytes;
        bool rtf;
    } cases[] = {{"{\\rtf1}", true}, {" \r\n\t{\\rtf1 x}", true}, {"{\\rtf", true},
                 {"{\\RTF1}", false}, {"x{\\rtf1}", false}, {"", false}, {"{rtf1}", false}};
    for (const Case &k : cases)
        EXPECT_EQ(LooksLikeRtf(k.bytes), k.rtf) << k.bytes;
}

// The editor takes the document as it is: a line separator left in it would be a
// line break that is no CR LF in the editor's text.
TEST(RtfReader, EveryLineBreakIsAParagraphBreak)
{
    // Needed for the third input, which is plain text; the first two are RTF.
    CodeSetScope cs("UTF-8");
    for (const QByteArray &bytes : {QByteArray("{\\rtf1 a\\line b\\u8232?c}"),
                                    QByteArray("{\\rtf1\\ansicpg65001 a\\'e2\\'80\\'a8b\\par c}"),
                                    QString::fromUtf8("a\u2028b\r\nc").toUtf8()}) {
        QTextDocument doc;
        ReadRtf(bytes, doc);
        EXPECT_EQ(Text(doc), "a\nb\nc") << bytes.toStdString();
        // toRawText is used because toPlainText turns line separators into "\n" and would hide
        // one.
        EXPECT_FALSE(doc.toRawText().contains(QChar::LineSeparator)) << bytes.toStdString();
    }
}

TEST(RtfReader, ReplacesTheWholeDocument)
{
    QTextDocument doc;
    doc.setPlainText("old content\nand more");
    ReadRtf("{\\rtf1 new}", doc);
    EXPECT_EQ(Text(doc), "new");
    EXPECT_EQ(doc.blockCount(), 1);
}

// An RTF is taken into memory only after the open document has gone, once it has
// been read through: one that cannot be read still leaves the open document.
TEST(RtfFile, OneThatCannotBeReadLeavesTheOpenDocument)
{
    ScratchDir dir;
    // A folder has a path that exists but no bytes to read, unlike the missing file.
    const QString folder = dir.path("folder.rtf");
    ASSERT_TRUE(QDir().mkdir(folder));
    QStringList unreadable = {dir.path("missing.rtf"), folder};
    const QString big = dir.path("huge.rtf");
    WriteBytes(big, "{\\rtf1 x}");
    // The content begins as valid RTF, so only its size, one byte over the limit, can be the
    // reason for refusal. If the file system will not make so large a file, the case is left out.
    if (QFile::resize(big, MaxFileBytes + 1))
        unreadable << big;
    TRichEdit editor;
    editor.SetText("keep me");
    for (const QString &path : unreadable) {
        EXPECT_THROW(LoadDocument(editor, path), EFileError) << path.toStdString();
        // Checked after each failure, so the same text has to survive all the attempts in turn.
        EXPECT_EQ(editor.Text(), "keep me") << path.toStdString();
    }
    const QString readable = dir.path("new.rtf");
    WriteBytes(readable, "{\\rtf1 new\\par text}");
    EXPECT_FALSE(LoadDocument(editor, readable));
    EXPECT_EQ(editor.Text(), "new\r\ntext");
}

namespace {

// Three codes with distinct marks and colours. The test cases below repeat these numbers, 0x00AA00
// for <b> and 0xFF0000 for <c>, so the two places must be changed together.
TTagArray codedTags()
{
    TTagArray tags(3);
    const char *tagsOf[][3] = {{"<a>", "</a>"}, {"<b>", "</b>"}, {"<c>", "</c>"}};
    const int colors[] = {0x0000FF, 0x00AA00, 0xFF0000};
    for (int i = 0; i < 3; ++i) {
        tags[i].Name = "code";
        tags[i].BeginTag = tagsOf[i][0];
        tags[i].EndTag = tagsOf[i][1];
        tags[i].Color = colors[i];
    }
    return tags;
}

// Holds segments that overlap (<b> and <c>), one that crosses a line break, one nested in its own
// kind, an empty one and a lone "<". Lines end in CR LF as in the editor's text, so indexOf
// results serve directly as editor positions.
const QString kCoded = QString::fromUtf8("x <a>one</a> y red <a>访谈 two</a>\r\n"
                                         "<b>over <c>nested</b> line\r\nbreak</c> and 中文 <a>1<a>2</a>3</a>\r\n"
                                         "\r\nless < than <b></b>\r\n");

// One way of changing the coloured document before it is saved, and whether the colouring is
// expected to take over on reopening. touch is a plain function pointer, so its lambdas cannot
// capture anything.
struct CodedCase {
    const char *name;
    void (*touch)(TRichEdit &); // after the colouring, before saving
    bool handedOver;            // the code list's colouring shows the colours
};

// GoogleTest finds this by its name and argument, and prints the case's name instead of its raw
// bytes.
void PrintTo(const CodedCase &c, std::ostream *os) { *os << c.name; }

class CodedRtf : public ::testing::TestWithParam<CodedCase> {};

// Opening a coded RTF with the code list loaded leaves the coded colours to the
// colouring where it gives exactly the file's; either way the document saves the
// same bytes and looks the same as when opened without a code list.
TEST_P(CodedRtf, OpensWithTheColoringAndSavesTheSameBytes)
{
    ScratchDir dir;
    const QString path = dir.path("coded.rtf");
    {
        // The inner block destroys this editor before the file is reopened, so only the file
        // carries anything over.
        TRichEdit ed;
        ed.SetText(kCoded);
        HighlightTags(codedTags(), ed);
        const int red = int(kCoded.indexOf("red"));
        ed.Select(red, 3);
        // Set after the colouring, and different from all three code colours, so it must come back
        // from the file itself.
        ed.SetSelColor(0x0000CC); // a colour of the document's own
        // The memo covers "访谈 two", six characters. The next one lies after two line breaks, where
        // counting CR LF as one character would put it two places off.
        AddMemo(ed, int(kCoded.indexOf(QString::fromUtf8("访谈"))), 6, QString::fromUtf8("备忘 memo"), "ann");
        AddMemo(ed, int(kCoded.indexOf(QString::fromUtf8("中文"))), 2, "after two breaks");
        GetParam().touch(ed);
        ASSERT_TRUE(SaveDocument(ed, path, stRichText));
    }
    // The first editor opens the file without a code list and is the standard the second is
    // measured against.
    TRichEdit today, colored;
    LoadDocument(today, path);
    TTextFileInfo info;
    LoadDocument(colored, path, info, {}, nullptr, {}, std::make_unique<TColorer>(codedTags()));

    // The colouring is present exactly when it took over; the comparisons after this hold in both
    // cases.
    EXPECT_EQ(colored.Coloring() != nullptr, GetParam().handedOver);
    EXPECT_EQ(colored.Text(), today.Text());
    EXPECT_EQ(colored.SaveRichText(), today.SaveRichText());
    // With the line before, this ties both editors to the bytes on disk, so opening and saving
    // without an edit changes nothing.
    EXPECT_EQ(today.SaveRichText(), ReadBytes(path));
    for (int i = 0; i < today.TextLength(); ++i) {
        // Effective formats are compared because the colour may come from the colouring in one
        // editor and from the document in the other.
        const QTextCharFormat a = colored.EffectiveFormat(i), b = today.EffectiveFormat(i);
        EXPECT_EQ(a.foreground().color(), b.foreground().color()) << i;
        EXPECT_EQ(a.fontPointSize(), b.fontPointSize()) << i;
    }
    // The colouring follows edits from here on: typing in a segment keeps its colour.
    if (GetParam().handedOver) {
        // Comes last because it edits the text. The "n" lands right after the "o" of "one", inside
        // the segment, and must have the colour of that "o".
        colored.SetSelStart(int(kCoded.indexOf("one")) + 1);
        colored.SetSelText("n");
        EXPECT_EQ(colored.EffectiveFormat(int(kCoded.indexOf("one")) + 1).foreground().color(),
                  colored.EffectiveFormat(int(kCoded.indexOf("one"))).foreground().color());
    }
}

// The final lambda makes each case's name part of its test name, so names must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    RtfFile, CodedRtf,
    ::testing::Values(
        CodedCase{"AsColored", [](TRichEdit &) {}, true},
        // Coded by hand: held in its code's colour where the colouring shows none.
        CodedCase{"HeldOutsideSegments", [](TRichEdit &ed) { ed.HoldColor(int(kCoded.indexOf("y")), 1, 0x00AA00); },
                  true},
        // Held over a nested segment that the colouring shows in another colour.
        CodedCase{"HeldOverAnotherColor",
                  [](TRichEdit &ed) {
                      // The length runs through the end of the closing mark: <b> is at 34 and </b>
                      // at 51, so 51 + 4 - 34 holds 21 characters, the <c> mark among them.
                      const int from = int(kCoded.indexOf("<b>"));
                      ed.HoldColor(from, int(kCoded.indexOf("</b>")) + 4 - from, 0x00AA00);
                  },
                  false},
        // A tag mark in its code's colour but at full size.
        CodedCase{"MarkHeldAtFullSize",
                  [](TRichEdit &ed) { ed.HoldColor(int(kCoded.indexOf("<c>")), 3, 0xFF0000); }, false},
        // Saved with no colouring shown: the segments have no colours of their own.
        CodedCase{"SavedUncolored", [](TRichEdit &ed) { ed.ClearColoring(); }, false}),
    [](const ::testing::TestParamInfo<CodedCase> &info) { return std::string(info.param.name); });

} // namespace
