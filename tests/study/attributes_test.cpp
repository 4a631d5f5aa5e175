// The attributes table: read as spreadsheets write it, matched to the documents by
// file name, and segments and documents counted per value.
#include <gtest/gtest.h>

#include "StudyFixture.h"
#include "TestSupport.h"
#include "platform/Errors.h"
#include "study/Attributes.h"

TEST(Attributes, TableAsSpreadsheetsWriteIt)
{
    // Each case pairs the text of a whole table with what parsing must give; the first entry is
    // the label printed when a check fails.
    struct Case {
        const char *name, *text;
        // The header's first cell, the document column, is left out of the names, while each row
        // keeps its file name. A row thus has one cell more than there are names:
        // "File,Site,Group" gives two names and rows of three cells.
        QStringList names;
        QList<QStringList> rows;
    } cases[] = {
        {"commas, CR LF", "File,Site,Group\r\na.txt,North,1\r\nb.txt,South,2\r\n", {"Site", "Group"},
         {{"a.txt", "North", "1"}, {"b.txt", "South", "2"}}},
        {"quotes, a comma and a break inside", "file,site\n\"a, b.txt\",\"say \"\"hi\"\"\r\nthere\"\n",
         {"site"}, {{"a, b.txt", "say \"hi\"\r\nthere"}}},
        {"semicolons, no break at the end", "Datei;Ort\na.txt;\xE5\x8C\x97\xE4\xBA\xAC", {"Ort"},
         {{"a.txt", "\xE5\x8C\x97\xE4\xBA\xAC"}}},
        {"tabs, spaces trimmed, empty and short rows", "f\tg\th\n a.txt \t x \n\n\t\t\nb.txt\n", {"g", "h"},
         {{"a.txt", "x", ""}, {"b.txt", "", ""}}},
        {"header only", "file,site\r\n", {"site"}, {}},
        {"semicolons, a quoted comma in the header", "File;\"Site, region\";Group\na.txt;North, east;1\n",
         {"Site, region", "Group"}, {{"a.txt", "North, east", "1"}}},
        {"a mark inside, empty cells past the header", "file,site\r\n\xEF\xBB\xBF" "a.txt,\xEF\xBB\xBFx,,\r\n",
         {"site"}, {{"a.txt", "x"}}},
    };
    for (const Case &c : cases) {
        const TAttributeTable t = ParseAttributeTable(QString::fromUtf8(c.text));
        EXPECT_EQ(t.Names, c.names) << c.name;
        EXPECT_EQ(t.Rows, c.rows) << c.name;
    }

    ScratchDir dir;
    // The literal is split after the byte order mark because the f of "file" is itself a hex digit
    // and would be read as part of the last escape.
    WriteBytes(dir.path("t.csv"), "\xEF\xBB\xBF" "file,site\r\na.txt,x\r\n");
    EXPECT_EQ(ReadAttributeTable(dir.path("t.csv")).Names, QStringList{"site"});
    // What cannot be read is named with its file and, where there is one, its line.
    struct Bad {
        const char *name;
        // A byte array rather than a char pointer, since one case has a NUL in its middle, where a
        // C string would end. The {} of missing.csv gives a null array.
        QByteArray bytes;
        const char *says;
    } bad[] = {
        {"none.csv", "file\r\na.txt\r\n", "no attributes"},
        {"missing.csv", {}, ""},
        {"nul.csv", QByteArray("file,site\r\na.txt,x\r\nb.txt,y") + '\0' + "z\r\nc.txt,w\r\n", "at line 3"},
        {"quote.csv", "file,site\na.txt,x\nb.txt,\"open\nc.txt,w\n", "at line 3"},
        {"past.csv", "file,site\na.txt,x\nb.txt,y,z\n", "at line 3"},
    };
    for (const Bad &b : bad) {
        const QString path = dir.path(b.name);
        // A null array leaves the file unwritten, so reading meets a path that does not exist.
        if (!b.bytes.isNull())
            WriteBytes(path, b.bytes);
        try {
            ReadAttributeTable(path);
            // Reached only if nothing was thrown. The failure is not fatal, so the remaining files
            // are still tried.
            ADD_FAILURE() << b.name;
        } catch (const EFileError &e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(b.says)) << e.message().toStdString();
        }
    }
}

TEST(Attributes, SegmentsAndDocumentsPerValue)
{
    TStudyCounter counter({StudyCode("A", "<a>", "</a>"), StudyCode("B", "<b>", "</b>")});
    // The counter is handed each text along with its path, so these paths need not exist on disk.
    counter.AddDocument("/d/one.txt", "<a>x</a> <a>y</a>");
    counter.AddDocument("/d/Two.RTF", "<a>x</a> <b>z</b>");
    counter.AddDocument("/d/three.txt", "<b>z</b>");
    counter.AddDocument("/e/four.txt", "nothing");
    TStudy s = counter.Result();
    // A path in the first column (a Windows one too), another letter case, a
    // document missing, a row for no document.
    AttachAttributes(s, ParseAttributeTable("doc,site,gender\n/elsewhere/one.txt,N,f\ntwo.rtf,S,m\nC:\\Users\\kim\\study\\three.txt,N,\n"
                                            "gone.txt,X,m\n"));
    EXPECT_EQ(s.AttributeNames, (QStringList{"site", "gender"}));
    // One row per document, in the study's order and not the table's. The row for gone.txt leaves
    // no trace, and four.txt, which has no row, gets an empty value for each attribute.
    EXPECT_EQ(s.DocumentAttributes, (QList<QStringList>{{"N", "f"}, {"S", "m"}, {"N", ""}, {"", ""}}));
    const QList<TAttributeCount> counts = CountByAttribute(s);
    struct Expect {
        const char *attribute, *value;
        int documents;
        // Both lists have one entry per code, A then B: the segments, and the documents holding at
        // least one. For site N, one.txt gives A two segments and three.txt gives B one, hence {2,
        // 1} and {1, 1}.
        QList<int> segments, withSegments;
    } expected[] = {
        {"site", "N", 2, {2, 1}, {1, 1}}, {"site", "S", 1, {1, 1}, {1, 1}}, {"site", "", 1, {0, 0}, {0, 0}},
        {"gender", "f", 1, {2, 0}, {1, 0}}, {"gender", "m", 1, {1, 1}, {1, 1}}, {"gender", "", 2, {0, 1}, {0, 1}},
    };
    // Fatal, because the loop below indexes six entries without looking at the size.
    ASSERT_EQ(counts.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(counts[i].Attribute, expected[i].attribute) << i;
        EXPECT_EQ(counts[i].Value, expected[i].value) << i;
        EXPECT_EQ(counts[i].DocumentCount, expected[i].documents) << i;
        EXPECT_EQ(counts[i].Segments, expected[i].segments) << i;
        EXPECT_EQ(counts[i].Documents, expected[i].withSegments) << i;
    }
}
