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
