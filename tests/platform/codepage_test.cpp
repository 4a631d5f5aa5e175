#include <gtest/gtest.h>

#include "platform/CodePage.h"

namespace {
struct CodeSetScope {
    explicit CodeSetScope(const char *cs) { SetAnsiCodeSet(cs); }
    ~CodeSetScope() { SetAnsiCodeSet(QByteArray()); }
};
} // namespace

TEST(CodePage, Utf8RoundTripAndLoneSurrogate)
{
    CodeSetScope cs("UTF-8");
    QString s = QString::fromUtf8("a中文b");
    EXPECT_EQ(FromAnsi(ToAnsi(s)), s);
    QString lone = QString("x") + QChar(0xD800) + "y";
    EXPECT_EQ(ToAnsi(lone), QByteArray("x?y"));
}

TEST(CodePage, UnrepresentableBecomesQuestionMark)
{
    CodeSetScope cs("ISO-8859-1");
    EXPECT_EQ(ToAnsi(QString::fromUtf8("é中z")), QByteArray("\xE9?z"));
    EXPECT_EQ(FromAnsi(QByteArray("\xE9")), QString::fromUtf8("é"));
}

// Widths as a double-byte code page has them, so the same caption comes out in every
// code set: two Chinese characters fit in 4, as do four ASCII letters.
TEST(CodePage, AnsiLeftWidthCountsLikeADoubleByteCodePage)
{
    struct Case {
        const char *codeSet;
        const char *text; // UTF-8; converted to the code set
        int width;
        const char *kept;
    } cases[] = {
        {"UTF-8", "家庭", 4, "家庭"},
        {"UTF-8", "中文字", 4, "中文"},
        {"UTF-8", "a中文", 4, "a中"},
        {"UTF-8", "ab中", 4, "ab中"},
        {"UTF-8", "abc中", 4, "abc"},
        {"UTF-8", "abcdef", 4, "abcd"},
        {"UTF-8", "😀ab", 4, "😀ab"},
        {"UTF-8", "éé!", 4, "éé"},
        {"UTF-8", "中文", 3, "中"},
        {"UTF-8", "", 4, ""},
        {"GB18030", "中文字", 4, "中文"},
        {"GB18030", "a中文", 4, "a中"},
        {"GB18030", "😀中", 4, "😀中"},
        {"ISO-8859-1", "éab!", 4, "éab"},
        {"ISO-8859-1", "abcd", 4, "abcd"},
    };
    for (const Case &c : cases) {
        CodeSetScope cs(c.codeSet);
        const QByteArray text = ToAnsi(QString::fromUtf8(c.text));
        EXPECT_EQ(FromAnsi(AnsiLeftWidth(text, c.width)).toStdString(), c.kept) << c.codeSet << " " << c.text;
    }
    // Bytes that are no character of the code set count one each, at width 2.
    CodeSetScope cs("UTF-8");
    EXPECT_EQ(AnsiLeftWidth(QByteArray("\xFF\xFE" "ab"), 4), QByteArray("\xFF\xFE"));
}

// The C locale's code set (after "su -", in a bare container) is plain ASCII, which
// would make every Chinese caption and pattern "?": it is taken as UTF-8.
TEST(CodePage, PlainAsciiCodeSetIsTakenAsUtf8)
{
    const QString chinese = QString::fromUtf8("访谈：家庭");
    for (const char *name : {"ANSI_X3.4-1968", "ANSI_X3.4-1986", "ASCII", "US-ASCII", "C", "POSIX"}) {
        CodeSetScope cs(name);
        EXPECT_EQ(AnsiCodeSet(), QByteArray("UTF-8")) << name;
        EXPECT_TRUE(AnsiIsUtf8()) << name;
        EXPECT_EQ(ToAnsi(chinese), chinese.toUtf8()) << name;
        EXPECT_EQ(FromAnsi(chinese.toUtf8()), chinese) << name;
        EXPECT_EQ(UnrepresentableCount(chinese), 0) << name;
    }
    for (const char *name : {"UTF-8", "GB18030", "ISO-8859-1"})
        EXPECT_FALSE(IsPlainAsciiCodeSet(name)) << name;
}

// Before an ANSI save the program asks how many characters would become "?": the
// count is exactly what ToAnsi replaces, whatever the code set.
TEST(CodePage, UnrepresentableCountIsWhatToAnsiReplaces)
{
    const QString arabic = QString::fromUtf8("مرحبا بالعالم"); // 12 letters and a space
    QString longArabic;
    while (longArabic.size() < 2584)
        longArabic += QString::fromUtf8("ن");
    const QString emoji = QString::fromUtf8("a😀b");
    const QString lone = QString("x") + QChar(0xDC00) + "y";
    // Long stretches are converted piece by piece; no pair may be split between two.
    QString pairs = QString::fromUtf8("中");
    for (int i = 0; i < 300; ++i)
        pairs += QString::fromUtf8("😀");
    struct Case {
        const char *codeSet;
        QString text;
        qsizetype count;
    } cases[] = {
        {"ISO-8859-1", arabic, 12},
        {"ISO-8859-1", longArabic, 2584},
        {"ISO-8859-1", QString::fromUtf8("中文 and text?"), 2},
        {"ISO-8859-1", QString::fromUtf8("é中z"), 1},
        {"ISO-8859-1", QString::fromUtf8("€"), 1},
        {"WINDOWS-1252", QString::fromUtf8("€ café"), 0},
        {"WINDOWS-1256", arabic, 0},
        {"GB18030", QString::fromUtf8("中文 😀 مرحبا"), 0},
        {"BIG5", emoji, 1}, // a surrogate pair is one character
        {"BIG5", QString::fromUtf8("繁體中文"), 0},
        {"BIG5", pairs, 300},
        {"GB18030", pairs, 0},
        {"UTF-8", arabic + QString::fromUtf8("中文") + emoji, 0},
        {"UTF-8", lone, 1},
        {"ISO-8859-1", lone, 1},
        {"ISO-8859-1", QString(), 0},
        {"ISO-8859-1", "plain ascii ???", 0},
        {"UTF-7", QString::fromUtf8("a+b 中"), 0}, // no ASCII superset: converted whole
    };
    for (const Case &c : cases) {
        CodeSetScope cs(c.codeSet);
        EXPECT_EQ(UnrepresentableCount(c.text), c.count) << c.codeSet << " " << c.text.toStdString();
        EXPECT_EQ(ToAnsi(c.text).count('?') - c.text.count('?'), c.count) << c.codeSet << " " << c.text.toStdString();
        if (c.count == 0) {
            EXPECT_EQ(FromAnsi(ToAnsi(c.text)), c.text) << c.codeSet << " " << c.text.toStdString();
        }
    }
}
