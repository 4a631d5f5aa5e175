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

TEST(CodePage, AnsiLeftKeepsWholeCharacters)
{
    {
        CodeSetScope cs("GB18030");
        QByteArray three = ToAnsi(QString::fromUtf8("中文字"));
        ASSERT_EQ(three.size(), 6);
        EXPECT_EQ(AnsiLeft(three, 4), three.left(4));
        EXPECT_EQ(AnsiLeft(QByteArray("a") + three, 4), QByteArray("a") + three.left(2));
    }
    {
        CodeSetScope cs("UTF-8");
        QByteArray two = QString::fromUtf8("a中文").toUtf8(); // 1 + 3 + 3 bytes
        EXPECT_EQ(AnsiLeft(two, 4), QByteArray("a") + QString::fromUtf8("中").toUtf8());
        EXPECT_EQ(AnsiLeft(two, 3), QByteArray("a"));
        EXPECT_EQ(AnsiLeft(QByteArray("abcdef"), 4), QByteArray("abcd"));
    }
}
