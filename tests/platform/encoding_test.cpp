#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/CodePage.h"
#include "platform/DocumentText.h"
#include "platform/TextFile.h"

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
