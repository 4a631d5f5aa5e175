#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "formats/TextFile.h"

namespace {

QString original(const char *name)
{
    return QString::fromUtf8(ReadBytes(DataPath(QStringLiteral("encodings/%1.utf8").arg(QLatin1String(name)))));
}

QByteArray transcript(const char *name)
{
    return ReadBytes(DataPath(QStringLiteral("encodings/%1.txt").arg(QLatin1String(name))));
}

struct CodeSetScope {
    explicit CodeSetScope(const QByteArray &cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};

} // namespace

// Transcripts saved on other systems, without a byte-order mark, read in a UTF-8
// locale: each is read in the encoding the detector names, character for character.
TEST(Encodings, TranscriptsFromOtherSystemsAreReadInTheirOwnEncoding)
{
    CodeSetScope utf8("UTF-8");
    struct { const char *name; QStringList accepted; } cases[] = {
        {"gbk", {"GB18030"}},
        {"big5", {"BIG5"}},
        {"sjis", {"SHIFT_JIS"}},
        {"latin1", {"ISO-8859-1", "WINDOWS-1252"}},
        // English whose only bytes outside ASCII are curly quotes and dashes, which
        // the detector takes for MAC-CENTRALEUROPE letters ("Heís").
        {"english-1252", {"WINDOWS-1252"}},
    };
    for (const auto &c : cases) {
        const QByteArray bytes = transcript(c.name);
        ASSERT_FALSE(bytes.isEmpty()) << c.name;
        QString encoding;
        const QString text = DecodeTextFile(bytes, &encoding);
        EXPECT_TRUE(c.accepted.contains(encoding.toUpper())) << c.name << ": " << encoding.toStdString();
        EXPECT_EQ(text, original(c.name)) << c.name;
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << c.name;
        // The same through the document reader that commands over many files use.
        QString docEncoding;
        EXPECT_EQ(DocumentText(bytes, true, &docEncoding), JoinLines(SplitLines(text))) << c.name;
        EXPECT_EQ(docEncoding, encoding);
    }
}

// Valid bytes stay in the code page, whatever the detector would think of them;
// marks name their encoding; what nothing can read is replaced, and the name says so.
TEST(Encodings, TheLabelNamesWhatWasUsed)
{
    struct { QByteArray codeSet; QByteArray bytes; QString encoding; QString text; } cases[] = {
        {"UTF-8", "plain ascii", "UTF-8", "plain ascii"},
        {"UTF-8", "caf\xC3\xA9", "UTF-8", QString::fromUtf8("café")},
        {"UTF-8", QByteArray("\xFF\xFE" "a\0", 4), "UTF-16LE", "a"},
        {"UTF-8", QByteArray("\xFE\xFF" "\0a", 4), "UTF-16BE", "a"},
        {"UTF-8", "\xEF\xBB\xBF" "a", "UTF-8 (BOM)", "a"},
        {"GB18030", "a\xD6\xD0", "GB18030", QString::fromUtf8("a中")},
        {"UTF-8", "", "UTF-8", ""},
        // Bytes that neither the code page nor the detected encoding hold.
        {"UTF-8", "\x81\x8D\x8F\x90\x9D", "UTF-8 (invalid bytes replaced)", QString(5, QChar(0xFFFD))},
    };
    for (const auto &c : cases) {
        CodeSetScope cs(c.codeSet);
        QString encoding;
        EXPECT_EQ(DecodeTextFile(c.bytes, &encoding), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(encoding, c.encoding) << c.bytes.toHex().constData();
    }
    // The old form keeps working and gives the same text.
    CodeSetScope utf8("UTF-8");
    EXPECT_EQ(DecodeTextFile(transcript("gbk")), original("gbk"));
    // A GBK transcript in a GB18030 locale is valid there and needs no detector.
    {
        CodeSetScope gb("GB18030");
        QString encoding;
        EXPECT_EQ(DecodeTextFile(transcript("gbk"), &encoding), original("gbk"));
        EXPECT_EQ(encoding, "GB18030");
    }
    // Rich text is no business of the detector.
    QString rtf;
    DocumentText("{\\rtf1 a}", false, &rtf);
    EXPECT_EQ(rtf, "RTF");
}

// UTF-16 saved without a byte-order mark (iconv, some transcription tools) is
// recognised by its NUL bytes in either byte order, also Chinese text whose only
// ASCII characters are its line breaks (and whose many "一" put NULs at the other
// parity). 8-bit text that merely holds a NUL stays 8-bit and is cut there.
TEST(Encodings, Utf16WithoutAMarkIsRecognised)
{
    CodeSetScope utf8("UTF-8");
    struct { const char *file; const char *original; const char *encoding; } files[] = {
        {"german-utf16le", "german", "UTF-16LE"},
        {"german-utf16be", "german", "UTF-16BE"},
        {"chinese-utf16le", "gbk", "UTF-16LE"},
        {"chinese-utf16be", "gbk", "UTF-16BE"},
    };
    for (const auto &f : files) {
        TTextFileInfo info;
        EXPECT_EQ(DecodeTextFile(transcript(f.file), info), original(f.original)) << f.file;
        EXPECT_EQ(info.encoding, f.encoding) << f.file;
        EXPECT_EQ(info.nulLine, 0) << f.file;
    }
    const QString hallo = QString::fromUtf8("Grüße");
    const QByteArray le(reinterpret_cast<const char *>(hallo.utf16()), hallo.size() * 2);
    QByteArray be = le;
    for (qsizetype i = 0; i < be.size(); i += 2)
        std::swap(be[i], be[i + 1]);
    struct { QByteArray bytes; QString text; QString encoding; qsizetype nulLine; } cases[] = {
        {le, hallo, "UTF-16LE", 0},
        {be, hallo, "UTF-16BE", 0},
        {QByteArray("a\0", 2), "a", "UTF-16LE", 0},
        {le + QByteArray(2, '\0') + le, hallo, "UTF-16LE", 1},
        // 8-bit text with a NUL in it, at an even or an odd place.
        {QByteArray("hello\0world!", 12), "hello", "UTF-8", 1},
        {QByteArray("a\r\nb\0c", 6), "a\r\nb", "UTF-8", 2},
        {QByteArray("\0abc", 4), "", "UTF-8", 1},
        {QByteArray(64, '\0'), "", "UTF-8", 1},
    };
    for (const auto &c : cases) {
        TTextFileInfo info;
        EXPECT_EQ(DecodeTextFile(c.bytes, info), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(info.encoding, c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(info.nulLine, c.nulLine) << c.bytes.toHex().constData();
    }
}

// Wherever the text still ends at a NUL, the result says on which line, so that the
// user can be told before saving over the rest of the file.
TEST(Encodings, TextCutAtANulSaysOnWhichLine)
{
    CodeSetScope utf8("UTF-8");
    auto le = [](const QString &s) {
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    struct { QByteArray bytes; QString text; qsizetype nulLine; } cases[] = {
        {"\xFF\xFE" + le(QString("one\r\ntwo\r\nth") + QChar(0) + "ree"), "one\r\ntwo\r\nth", 3},
        {"\xFE\xFF" + QByteArray("\0a\0\n\0\0\0b", 8), "a\n", 2},
        {QByteArray("\xEF\xBB\xBF" "a\rb\r\n\0c", 9), "a\rb\r\n", 3},
        {QByteArray("one\ntwo\0three", 13), "one\ntwo", 2},
        {QByteArray("\0", 1), "", 1},
        {"no nul\r\nat all", "no nul\r\nat all", 0},
        {"\xFF\xFE" + le("whole"), "whole", 0},
    };
    for (const auto &c : cases) {
        TTextFileInfo info;
        EXPECT_EQ(DecodeTextFile(c.bytes, info), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(info.nulLine, c.nulLine) << c.bytes.toHex().constData();
        TTextFileInfo docInfo;
        DocumentText(c.bytes, true, docInfo);
        EXPECT_EQ(docInfo.nulLine, c.nulLine) << c.bytes.toHex().constData();
    }
}

// 8-bit text that the code page does not hold: a short or ambiguous Latin text is
// read as Latin (the detector guesses ISO-8859-2 or IBM852 for "naïve"), while the
// detector's answer stands where it is confident: enough bytes outside ASCII, and
// the Latin reading is no better (signs inside words, long runs of accents).
TEST(Encodings, ShortLatinTextStaysLatinAndConfidentDetectionsStand)
{
    struct { const char *codeSet; const char *text; QStringList accepted; } cases[] = {
        {"ISO-8859-1", "naïve\n", {"WINDOWS-1252", "ISO-8859-1"}},
        {"ISO-8859-1", "café", {"WINDOWS-1252", "ISO-8859-1"}},
        {"ISO-8859-1", "Größe und Maß", {"WINDOWS-1252", "ISO-8859-1"}},
        {"WINDOWS-1252", "“quoted” – l’école…", {"WINDOWS-1252"}},
        {"ISO-8859-2", "Tazatel: Jak vypadá váš běžný pracovní den? Respondent: Vstávám v šest, odvezu "
                       "děti do školy a pak jedu přes most do továrny. Příliš žluťoučký kůň úpěl ďábelské ódy.",
         {"ISO-8859-2"}},
        {"WINDOWS-1251", "Интервьюер: Расскажите, пожалуйста, как проходит ваш обычный рабочий день.",
         {"WINDOWS-1251"}},
        {"ISO-8859-9", "Görüşmeci: Lütfen günlük çalışma düzeninizi anlatır mısınız? Sabah erkenden işe "
                       "gidiyorum, akşam geç saatlere kadar çalışıyorum.",
         {"ISO-8859-9"}},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QByteArray bytes;
        {
            CodeSetScope source(c.codeSet);
            bytes = ToAnsi(text);
            ASSERT_EQ(UnrepresentableCount(text), 0) << c.codeSet;
        }
        CodeSetScope utf8("UTF-8");
        QString encoding;
        EXPECT_EQ(DecodeTextFile(bytes, &encoding), text) << c.text;
        EXPECT_TRUE(c.accepted.contains(encoding)) << c.text << ": " << encoding.toStdString();
    }
}

// UTF-8 with a stray byte, or a character cut off at the end, is still UTF-8: the
// broken bytes become U+FFFD and the label says so, in a UTF-8 locale and in a
// Chinese one, where the detector would otherwise read it as Latin or GBK.
TEST(Encodings, Utf8ButForAFewBytesStaysUtf8)
{
    const QString chinese = original("gbk");
    QByteArray strayChinese = chinese.toUtf8();
    strayChinese.insert(strayChinese.indexOf("\n") + 1, '\xFF');
    struct { QByteArray codeSet; QByteArray bytes; QString text; } cases[] = {
        {"UTF-8", "Wir k\xC3\xB6nnen das nicht sagen.\x85 F\xC3\xBCr uns ist es schwer.",
         QString::fromUtf8("Wir können das nicht sagen.\uFFFD Für uns ist es schwer.")},
        {"UTF-8", "K\xC3\xB6nnen Sie das wiederholen? Gr\xC3\xB6\xC3",
         QString::fromUtf8("Können Sie das wiederholen? Gr\u00F6\uFFFD")},
        {"GB18030", strayChinese, chinese.left(chinese.indexOf(u'\n') + 1) + QChar(0xFFFD)
                                      + chinese.mid(chinese.indexOf(u'\n') + 1)},
        {"GBK", strayChinese, chinese.left(chinese.indexOf(u'\n') + 1) + QChar(0xFFFD)
                                  + chinese.mid(chinese.indexOf(u'\n') + 1)},
    };
    for (const auto &c : cases) {
        CodeSetScope cs(c.codeSet);
        QString encoding;
        EXPECT_EQ(DecodeTextFile(c.bytes, &encoding), c.text) << c.codeSet.constData();
        EXPECT_EQ(encoding, "UTF-8 (invalid bytes replaced)") << c.codeSet.constData();
    }
}
