// A codebook made elsewhere as a code list file that Code List reads.
#include <QFile>
#include <gtest/gtest.h>

#include "ExchangeSupport.h"
#include "TestSupport.h"
#include "exchange/CodeList.h"
#include "exchange/Exchange.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"

// The codebook holds seven codes of its own format. The one inside v:Folder still counts, because
// an unknown element is looked through for codes. The v:Code is of the vendor's namespace and the
// MemberCode only refers to a code, so neither becomes a section.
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
    EXPECT_EQ(ImportCodebook(dir.path("book.qdc"), dir.path("codes.ini")), 7);
    TTagArray tags;
    ReadTagList(TIniFile(dir.path("codes.ini")), tags);
    // In document order, a parent before the codes inside it. The line break in a description
    // becomes a space, "#3c0" doubles each digit to 33CC00, and "red" or no color at all gives
    // 000000. A name that is just "-" is put in parentheses, since a section [-] is a separator.
    // An abbreviation is at most four characters of the first word. The names ending in "? *z*"
    // and "! *z*" differ, but their tags come out alike once the punctuation turns into
    // underscores, so the second tag gets "_2".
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
    // Stops the test on a wrong count, since the loop runs to tags.size() and would index past the
    // end of expected.
    ASSERT_EQ(tags.size(), std::size(expected));
    for (int i = 0; i < tags.size(); ++i) {
        const Expected &e = expected[i];
        EXPECT_EQ(QString::fromUtf8(tags[i].Name), QString::fromUtf8(e.name)) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].Abbr), QString::fromUtf8(e.abbr)) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].BeginTag), QString::fromUtf8(e.begin)) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].EndTag), QString::fromUtf8(e.end)) << i;
        EXPECT_EQ(tags[i].ColorHex, e.color) << i;
        EXPECT_EQ(QString::fromUtf8(tags[i].Description), QString::fromUtf8(e.description)) << i;
        // Even the names with "*", "?" and brackets stay plain names and are not taken for
        // patterns.
        EXPECT_TRUE(tags[i].RegExpr.isEmpty()) << i;
    }
}

TEST(CodebookImport, NamesTheCodePageCannotHoldStayApart)
{
    ScratchDir dir;
    // ISO-8859-1 has neither Chinese name, so each of their characters turns into "?". The setting
    // has to stay through both the import and the reading back.
    SetAnsiCodeSet("ISO-8859-1");
    WriteBytes(dir.path("book.qdc"), R"(<CodeBook xmlns="urn:QDA-XML:codebook:1.0"><Codes>
<Code guid="00000000-0000-0000-0000-000000000001" name="家庭" isCodable="true"/>
<Code guid="00000000-0000-0000-0000-000000000002" name="工作" isCodable="true"/></Codes></CodeBook>)");
    ImportCodebook(dir.path("book.qdc"), dir.path("codes.ini"));
    TTagArray tags;
    ReadTagList(TIniFile(dir.path("codes.ini")), tags);
    // Comes before the ASSERT, which returns from the test when it fails, so the code page chosen
    // above does not carry over to later tests.
    SetAnsiCodeSet(QByteArray());
    // Both names read as "??": the second section gets a number, and no tag holds a "?",
    // which would be a pattern character for Statistics.
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[0].Name, "??");
    EXPECT_EQ(tags[1].Name, "?? (2)");
    EXPECT_EQ(tags[0].BeginTag, "<__>");
    EXPECT_EQ(tags[1].BeginTag, "<____2_>");
}

TEST(CodebookImport, MoreCodesThanACodeListCanHoldIsAnError)
{
    ScratchDir dir;
    QByteArray xml = "<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes>";
    // The names are all different, so only their total length is at stake: 24 characters and one
    // to three digits each, 21490 bytes for the 800, above the 16384 a code list can hold. The
    // number is padded to twelve digits to fill the last group of the GUID.
    for (int i = 0; i < 800; ++i)
        xml += QStringLiteral("<Code guid=\"00000000-0000-0000-0000-%1\" name=\"A rather long code name %2\" "
                              "isCodable=\"true\"/>")
                   .arg(i, 12, 10, QChar('0'))
                   .arg(i)
                   .toUtf8();
    WriteBytes(dir.path("big.qdc"), xml + "</Codes></CodeBook>");
    try {
        ImportCodebook(dir.path("big.qdc"), dir.path("codes.ini"));
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().startsWith("\"" + dir.path("big.qdc") + "\": the names of its 800 codes"));
    }
    // A refused import leaves no list, not even a shortened one that would read back as a complete
    // codebook.
    EXPECT_FALSE(QFile::exists(dir.path("codes.ini")));
}

// A tree goes out nested and comes back with every parent, through a codebook and
// through a project.
TEST(CodebookImport, TheCodeTreeGoesBothWays)
{
    ScratchDir dir;
    // Niece names Aunt as its parent before Aunt's section appears, so parents have to be resolved
    // after all sections are read. The separator [-] stands among the codes without being one.
    WriteBytes(dir.path("tree.ini"), "[Family]\nbegin=<f>\nend=</f>\n[-]\n[Niece]\nbegin=<n>\nend=</n>\nparent=Aunt\n"
                                     "[Aunt]\nbegin=<a>\nend=</a>\nparent=Family\n[Work]\nbegin=<w>\nend=</w>\n");
    TTagArray tags;
    ReadTagList(TIniFile(dir.path("tree.ini")), tags);
    // One "name<parent" for each code, sorted, because nesting changes the order of the codes and
    // only the parents are compared. A code at the top has nothing after the "<".
    const auto parents = [](const TTagArray &list) {
        QStringList out;
        for (const TTagInfo &t : list)
            if (!IsSeparator(t))
                out << QString::fromUtf8(t.Name + "<" + t.Parent);
        std::sort(out.begin(), out.end());
        return out.join(' ').toStdString();
    };
    const std::string want = "Aunt<Family Family< Niece<Aunt Work<";

    WriteCodebookFile(dir.path("book.qdc"), CodebookFromCodeList(tags).Codes);
    const QByteArray xml = ReadBytes(dir.path("book.qdc"));
    // Nested: Niece's element inside Aunt's, inside Family's.
    const qsizetype family = xml.indexOf("name=\"Family\""), aunt = xml.indexOf("name=\"Aunt\""),
                    niece = xml.indexOf("name=\"Niece\""), work = xml.indexOf("name=\"Work\"");
    EXPECT_TRUE(family < aunt && aunt < niece && niece < work) << xml.constData();
    // Niece's element is empty; after it Aunt's and Family's close.
    EXPECT_EQ(xml.mid(niece, work - niece).count("</Code>"), 2) << xml.constData();
    // Four and not five: the separator does not go out as a code.
    ASSERT_EQ(ImportCodebook(dir.path("book.qdc"), dir.path("back.ini")), 4);
    TTagArray back;
    ReadTagList(TIniFile(dir.path("back.ini")), back);
    EXPECT_EQ(parents(back), want);

    // Only Family and Aunt are used in the text. Niece and Work must come back all the same, so
    // the project has to carry the whole code list and not just the codes with segments.
    WriteBytes(dir.path("doc.txt"), "<f>x</f> <a>y</a>");
    ExportProject(dir.path("p.qdpx"), {ReadExportDocument(dir.path("doc.txt"))}, tags);
    ImportProjectDocuments(dir.path("p.qdpx"), dir.path("in.txt"), {});
    TTagArray fromProject;
    // The import writes the code list beside the document, under the chosen name with the suffix
    // ini.
    ReadTagList(TIniFile(dir.path("in.ini")), fromProject);
    EXPECT_EQ(parents(fromProject), want);
}
