#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

TEST(Paths, ScratchDirStandsInForTheExecutablesFolder)
{
    QString real = ExeDir();
    {
        ScratchDir dir;
        EXPECT_EQ(ExeDir(), dir.path());
    }
    EXPECT_EQ(ExeDir(), real);
}

TEST(Strings, TrimRemovesControlCharactersAndBlanks)
{
    EXPECT_EQ(TrimText(QString("\t a b\r\n")), QString("a b"));
    EXPECT_EQ(TrimText(QByteArray("\x01x\x20")), QByteArray("x"));
    EXPECT_TRUE(IsBlank(QString(" \r\n\t")));
    EXPECT_FALSE(IsBlank(QString(" \u3000")));
}
