// A codebook made elsewhere as a code list file that Code List reads.
#include <gtest/gtest.h>

#include "ExchangeSupport.h"
#include "TestSupport.h"
#include "exchange/Exchange.h"

// Imports a codebook into a code list file and reads that back with ReadTagList, so what is
// checked is what a reader of the list gets, not the layout of the file.
TEST(CodebookImport, EveryCodeBecomesASectionThatReadsBack)
{
    ScratchDir dir;
    // Unknown elements (a vendor's folder, sets, notes) around and inside the codes.
    WriteBytes(dir.path("book.qdc"), R"(<?xml version="1.0" encoding="UTF-8"?>
<CodeBook xmlns="urn:QDA-XML:codebook:1.0" xmlns:v="urn:vendor">
 <v:Settings><v:Code name="not a code"/></v:Settings>
 <Codes>
  <Code guid="00000000-0000-0000-0000-000000000001" name="Economy" isCodable="true" color="#ffff00">
   <Description>Jobs
and taxes</Description>
   <v:Folder><Code guid="00000000-0000-0000-0000-000000000002" name="economy" isCodable="true" color="#3c0"/></v:Folder>
   <Code guid="00000000-0000-0000-0000-000000000003" name="  -  " isCodable="false" color="red"/>
  </Code>
  <Code guid="00000000-0000-0000-0000-000000000004" name="" isCodable="true"/>
  <Code guid="00000000-0000-0000-0000-000000000005" name="a=b [x] (y)? *z*" isCodable="true">
   <Description>"quoted"</Description>
  </Code>
  <Code guid="00000000-0000-0000-0000-000000000006" name="a=b [x] (y)! *z*" isCodable="true"/>
  <Code guid="00000000-0000-0000-0000-000000000007" name="健康 护理" isCodable="true"/>
 </Codes>
 <Sets><Set guid="00000000-0000-0000-0000-000000000008" name="s"><MemberCode guid="00000000-0000-0000-0000-000000000001"/></Set></Sets>
</CodeBook>)");
    // Seven counts the Code elements at any depth, including the uncodable one, the unnamed one
    // and the one inside the vendor's folder, but not v:Code, which belongs to another namespace.
    EXPECT_EQ(ImportCodebook(dir.path("book.qdc"), dir.path("codes.ini")), 7);
    TTagArray tags;
    ReadTagList(TIniFile(dir.path("codes.ini")), tags);
    // In tags, blanks and punctuation become "_", so the names ending in "?" and "!" would share
    // one tag; the second gets "_2". "#3c0" doubles each digit to 33CC00, while "red" and a
    // missing colour both give 000000. The line break in the first description becomes a blank.
    struct Expected {
        const char *name, *abbr, *begin, *end, *color, *description;
    } expected[] = {
        {"Economy", "Econ", "<Economy>", "</Economy>", "FFFF00", "Jobs and taxes"},
        // Section names match whatever the letter case, so this one is made unique.
        {"economy (2)", "econ", "<economy__2_>", "</economy__2_>", "33CC00", ""},
        {"(-)", "(-)", "<_-_>", "</_-_>", "000000", ""},
        {"(unnamed)", "(unn", "<_unnamed_>", "</_unnamed_>", "000000", ""},
        {"a=b [x] (y)? *z*", "a=b", "<a_b__x___y____z_>", "</a_b__x___y____z_>", "000000", "\"quoted\""},
        {"a=b [x] (y)! *z*", "a=b", "<a_b__x___y____z__2>", "</a_b__x___y____z__2>", "000000", ""},
        {"健康 护理", "健康", "<健康_护理>", "</健康_护理>", "000000", ""},
    };
    // ASSERT, because the loop below uses the same index for both arrays and would read past
    // expected if there were more tags. Order is checked too: a parent comes before the codes
    // inside it.
    ASSERT_EQ(tags.size(), std::size(expected));
    for (int i = 0; i < tags.size(); ++i) {
        const Expected &e = expected[i];
        EXPECT_EQ(QString::fromUtf8(tags[i].Name), QString::fromUtf8(e.name)) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].Abbr), QString::fromUtf8(e.abbr)) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].BeginTag), QString::fromUtf8(e.begin)) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].EndTag), QString::fromUtf8(e.end)) << i;
        EXPECT_EQ(tags[i].ColorHex, e.color) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].Description), QString::fromUtf8(e.description)) << i;
        // An imported code brings no search pattern of its own.
        EXPECT_TRUE(tags[i].RegExpr.isEmpty()) << i;
    }
}
