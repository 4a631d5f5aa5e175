#include <gtest/gtest.h>

#include "platform/UserName.h"

// The full name as the password database holds it, else the login name.
TEST(UserName, FullNameFromGecosElseTheLogin)
{
    const struct {
        QByteArray gecos, login;
        QString name;
    } cases[] = {
        {"Ana Ruiz,Room 4,555-1234,", "ana", "Ana Ruiz"},
        {"\xE6\x9D\x8E\xE6\x98\x8E", "li", QString::fromUtf8("李明")},
        {"& Smith,,,", "ana", "Ana Smith"},
        {",,,", "ana", "ana"},
        {"", "ana", "ana"},
        {"", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserNameFrom(c.gecos, c.login), c.name) << c.gecos.constData();
}
