// Projects from other tools, and from anyone: what an import refuses, keeps, corrects
// and tells, and that it leaves nothing behind when it fails.
#include <QDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "ExchangeSupport.h"
#include "exchange/CodeList.h"
#include "exchange/Exchange.h"
#include "formats/DocumentText.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"

namespace {

// Builds small project archives and codebooks in memory, writes them to a scratch folder and runs
// the import on them, mostly checking the exact wording of what comes back. The XML helpers nest:
// a coding goes into a selection, that into a source, and that into a project, whose bytes become
// the entry project.qde of a zip. The fixture then writes the zip and imports it with an empty
// code list, so that codes get tags made from their names. A test looks at the error message, the
// files made, the notices or the listing of the scratch folder. Some steps build on files an
// earlier step of the same test left there, so their order counts.
const QString CodeA = "aaaaaaaa-0000-0000-0000-000000000001";

// The GUID of the coding is the same on each call; what ties it to a code is targetGUID. Passing a
// GUID that the codebook lacks gives a coding the import has to leave out.
QByteArray coding(const QString &code)
{
    return ("<Coding guid=\"66666666-6666-6666-6666-666666666666\"><CodeRef targetGUID=\"" + code +
            "\"/></Coding>")
        .toUtf8();
}

// Positions count from 0 and the end is exclusive: 0 to 2 on "abcd" is "ab". The numbers are
// filled in before the inner XML is appended, so a percent sign in that XML is not taken for a
// placeholder.
QByteArray selection(int start, int end, const QByteArray &inside)
{
    return QStringLiteral("<PlainTextSelection guid=\"55555555-5555-5555-5555-555555555555\" startPosition=\"%1\" "
                          "endPosition=\"%2\">")
               .arg(start)
               .arg(end)
               .toUtf8() +
           inside + "</PlainTextSelection>";
}

// A TextSource of its name whose text is the zip entry sources/<file>.
QByteArray source(const QString &name, const QString &file, const QByteArray &inside = {})
{
    // Name and file go in unescaped. That lets a test pass a path such as "../x.txt" as it stands,
    // but a name with a quote or an ampersand would break the XML. Sources made here share one
    // GUID, and the import still makes a document of each.
    return ("<TextSource guid=\"44444444-4444-4444-4444-444444444444\" name=\"" + name +
            "\" plainTextPath=\"internal://" + file + "\">")
               .toUtf8() +
           inside + "</TextSource>";
}

// project.qde with code A ("A"), more codes, sources and what follows them.
QByteArray project(const QByteArray &sources, const QByteArray &codes = {}, const QString &origin = "a tool",
                   const QByteArray &after = {})
{
    // Code A is first in the codebook, so it comes before those in the codes argument; the merging
    // of codes with one GUID depends on that order. The last argument lands after the sources,
    // where notes and the project's own description belong.
    return ("<Project xmlns=\"urn:QDA-XML:project:1.0\" name=\"p\" origin=\"" + origin + "\">").toUtf8() +
           "<CodeBook><Codes><Code guid=\"" + CodeA.toUtf8() + "\" name=\"A\" isCodable=\"true\"/>" + codes +
           "</Codes></CodeBook><Sources>" + sources + "</Sources>" + after + "</Project>";
}

// The directory's sizes of an entry made smaller than what it inflates to.
QByteArray declareSize(QByteArray zip, const QByteArray &entry, quint32 size)
{
    // Zip numbers are little-endian: 10 is written as the bytes 0A 00 00 00, over the four that
    // were there.
    auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            zip[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    // The casts to uchar matter where char is signed: a length byte above 127 would otherwise turn
    // negative and spoil the sum.
    auto u16 = [&](qsizetype at) { return uchar(zip[at]) | (uchar(zip[at + 1]) << 8); };
    // An entry's size stands both in its local header and in the central directory, so both are
    // changed and agree with each other. The compressed data stays as it was and still inflates to
    // its full length.
    for (qsizetype i = 0; (i = zip.indexOf("PK", i)) >= 0; ++i) {
        // In a local header the name's length is at offset 26, the name at 30 and the inflated
        // size at 22. The signature is compared first, so the lengths are read just where a header
        // starts.
        if (zip.mid(i, 4) == QByteArray("PK\3\4", 4) && zip.mid(i + 30, u16(i + 26)) == entry)
            put(i + 22);
        // The central directory's record has more fields in front: name length at 28, name at 46,
        // inflated size at 24.
        if (zip.mid(i, 4) == QByteArray("PK\1\2", 4) && zip.mid(i + 46, u16(i + 28)) == entry)
            put(i + 24);
    }
    return zip;
}

// GoogleTest makes a new fixture object for each test, so one test's files don't show up in
// another's listing. The helpers return full paths, which the tests need again because error
// messages quote them.
class Import : public ::testing::Test {
protected:
    QString file(const QString &name, const QByteArray &bytes)
    {
        WriteBytes(dir.path(name), bytes);
        return dir.path(name);
    }
    QString qdpx(const QString &name, const QList<QPair<QString, QByteArray>> &entries)
    {
        return file(name, ZipBytes(entries));
    }
    // With one source the document takes the chosen name; with several, each is named after it, as
    // in "out - two.txt". The code list comes last in Files, so two sources give three files.
    TImported import(const QString &path, const QString &to = "out.txt")
    {
        return ImportProjectDocuments(path, dir.path(to), {});
    }
    // Everything in the scratch folder, hidden entries too.
    QStringList left() const
    {
        // Sorting by name gives a fixed order to compare with a literal list. A temporary left
        // behind would show as one entry too many.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    ScratchDir dir;
};

} // namespace

// The three archives break different rules but share the start and the end of the message; the
// middle tells which rule it was. None may leave a file, which the listing after the loop checks
// for all three at once.
TEST_F(Import, ZipBombsAndLyingDirectoriesAreRefused)
{
    QByteArray many;
    // Forty documents of 65536 bytes come to 2621440, over the limit of 1048576, although the
    // entry itself would fit. Counting just the bytes inflated from the archive would let this one
    // through.
    for (int i = 0; i < 40; ++i)
        many += source(QStringLiteral("copy %1").arg(i), "s.txt");
    const QByteArray one = project(source("s", "s.txt"));
    // The first and last archives are small enough for the minimum of 1 MB to apply. The last
    // would fit that budget with its 5000 bytes, so what refuses it is the declared size of 10.
    const struct {
        const char *name;
        QByteArray zip;
        const char *says;
    } cases[] = {
        // 3 MiB from an archive of a few kilobytes.
        {"big.qdpx", ZipBytes({{"project.qde", one}, {"sources/s.txt", QByteArray(3 << 20, 'a')}}),
         "with \"sources/s.txt\" (3145728 bytes) what is read from it comes to more than 1048576 bytes"},
        // Forty sources of one entry of 64 KiB: read once, but each is a document of its own.
        {"shared.qdpx", ZipBytes({{"project.qde", project(many)}, {"sources/s.txt", QByteArray(64 << 10, 'x')}}),
         "what is read from it comes to more than 1048576 bytes"},
        {"lies.qdpx",
         declareSize(ZipBytes({{"project.qde", one}, {"sources/s.txt", QByteArray(5000, 'a')}}), "sources/s.txt", 10),
         "\"sources/s.txt\" inflates to more than the 10 bytes its directory declares"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = file(c.name, c.zip);
        const QString message = ErrorOf([&] { import(path); });
        EXPECT_TRUE(message.startsWith("\"" + path + "\" is refused as too large, a zip bomb: "))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        EXPECT_TRUE(message.endsWith("(an archive may inflate to 100 times its own size, at least 1 MB and at most "
                                     "256 MB)"))
            << message.toStdString();
    }
    // The archives themselves are all that is left: no document, code list or temporary of the
    // three failed imports.
    EXPECT_EQ(left(), QStringList({"big.qdpx", "lies.qdpx", "shared.qdpx"}));

    // A codebook larger than a project may inflate to is not read at all (the file is sparse).
    QFile huge(dir.path("huge.qdc"));
    // The size is 268435457 bytes, one more than the 256 MB allowed, so the check is made right at
    // its edge. Growing the file with resize avoids writing that much data.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize((qint64(256) << 20) + 1));
    huge.close();
    EXPECT_EQ(ErrorOf([&] { ImportCodebook(huge.fileName(), dir.path("codes.ini")); }),
              "\"" + huge.fileName() + "\" is refused as too large: a codebook may take at most 256 MB");
    QFile::remove(huge.fileName());

    // Two sources of one file: both documents, the file read once.
    const QString two = qdpx("two.qdpx", {{"project.qde", project(source("x", "s.txt") + source("y", "s.txt"))},
                                          {"sources/s.txt", "same"}});
    const TImported done = import(two);
    // Two documents and the code list. The assertion stops the test here if there are fewer,
    // before the list is indexed. "same" has no line break of its own; the document gets CR LF at
    // its end.
    ASSERT_EQ(done.Files.size(), 3);
    EXPECT_EQ(ReadDocumentText(done.Files[0]), "same\r\n");
    EXPECT_EQ(ReadDocumentText(done.Files[1]), "same\r\n");
}

TEST_F(Import, TheBudgetGrowsWithTheArchiveUpToItsCeiling)
{
    QByteArray noise(3 << 20, Qt::Uninitialized);
    // A linear congruential generator on 32 bits, where overflow wraps as intended. The top byte
    // is taken because the low bits of such a generator repeat after short periods. The result
    // hardly compresses, so the archive is about as large as its content and its budget can be
    // foreseen.
    quint32 x = 12345;
    for (char &c : noise)
        c = char((x = x * 1103515245 + 12345) >> 24);
    // One archive for each range of the budget. A hundred times the small one stays under 1 MB, so
    // the minimum holds. A hundred times the medium one is about 10 MB and is used as it is. A
    // hundred times 3 MiB is about 300 MiB, so the ceiling of 256 MiB holds.
    const QByteArray small = ZipBytes({{"a", "b"}}), medium = ZipBytes({{"a", noise.left(100000)}}),
                     large = ZipBytes({{"a", noise}});
    EXPECT_EQ(TZipReader(small, "s").Budget(), 1 << 20);
    EXPECT_EQ(TZipReader(medium, "m").Budget(), 100 * medium.size());
    EXPECT_EQ(TZipReader(large, "l").Budget(), 256 << 20);
    // Used adds up inflated bytes over the reader's life, so one reader has to do both reads:
    // 100000 and 100000 again. Reading an entry again gives the full content each time.
    const TZipReader zip(medium, "m");
    EXPECT_EQ(zip.Read("a"), noise.left(100000));
    EXPECT_EQ(zip.Read("a"), noise.left(100000));
    EXPECT_EQ(zip.Used(), 200000); // a second read counts again
    // Read from the file, the archive has the budget of its bytes.
    WriteBytes(dir.path("m.zip"), medium);
    EXPECT_EQ(TZipReader(dir.path("m.zip")).Budget(), 100 * medium.size());
}

TEST_F(Import, ADoctypeIsRefusedWhereverItStands)
{
    // Expanded, b is ten times ten characters, so a mere 100. The size does no harm here: the file
    // is refused for having a DOCTYPE at all, whatever it would grow to.
    const QByteArray doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                               "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>\n";
    const QString book = file("book.qdc", doctype + "<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes><Code "
                                                    "guid=\"" + CodeA.toUtf8() +
                                              "\" name=\"&b;\" isCodable=\"true\"/></Codes></CodeBook>");
    // Here the DOCTYPE is in project.qde inside the archive, and the archive is otherwise
    // complete, so no other fault can be what refuses it.
    const QString inProject =
        qdpx("p.qdpx", {{"project.qde", doctype + project(source("s", "s.txt"))}, {"sources/s.txt", "abc"}});
    // Ten entities of ten each: a name of 10^9 characters from 700 bytes.
    QByteArray laughs = "<!DOCTYPE CodeBook [<!ENTITY l0 \"lol\">";
    // Each entity is ten of the one before: l1 is 10 copies of l0, l2 is 100, and l9 is 10^9. The
    // declaration is closed further down, where the codebook is added.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + ("&l" + QByteArray::number(i - 1) + ";").repeated(10) +
                  "\">";
    const QString bomb = file("bomb.qdc", laughs + "]><CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes><Code "
                                                   "guid=\"" + CodeA.toUtf8() +
                                              "\" name=\"&l9;\" isCodable=\"true\"/></Codes></CodeBook>");
    // Wording depends on the file, not on the function called: ImportCodebook on a project archive
    // says "project". The lambdas refer to the paths above, which outlive the array.
    const struct {
        QString path;
        const char *what;
        std::function<void()> run;
    } cases[] = {
        {book, "codebook", [&] { ImportCodebook(book, dir.path("codes.ini")); }},
        {bomb, "codebook", [&] { ImportCodebook(bomb, dir.path("codes.ini")); }},
        {inProject, "project", [&] { import(inProject); }},
        {inProject, "project", [&] { ImportCodebook(inProject, dir.path("codes.ini")); }},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorOf(c.run), "\"" + c.path + "\" is not a REFI-QDA " + c.what +
                                      ": it has a DOCTYPE, which the format does not use, so it is refused");
    // Three of the four calls would have written this file; a refused codebook leaves no code
    // list, not even an empty one.
    EXPECT_FALSE(QFile::exists(dir.path("codes.ini")));
}

TEST_F(Import, ManyCodesOfOneNameAreNamedInOnePass)
{
    // Each name once tried per code: with a look-up of every earlier code, 100000
    // codes of one name took most of an hour.
    QList<TExchangeCode> codes(100000, {"g", "Same", "", ""});
    codes[1].Name = "Same (3)"; // taken before the counting reaches it
    // Entry 0 keeps "Same" and entry 1 its own "Same (3)". Entry 2 takes the first free number, 2.
    // Entry 3 would be 3, which is taken, so it gets 4. From there on the number is the index plus
    // one, hence 100000 for the last.
    const QList<TCodeListEntry> entries = CodeListFromCodebook(codes);
    ASSERT_EQ(entries.size(), 100000);
    EXPECT_EQ(entries[0].Name, "Same");
    EXPECT_EQ(entries[1].Name, "Same (3)");
    EXPECT_EQ(entries[2].Name, "Same (2)");
    EXPECT_EQ(entries[3].Name, "Same (4)");
    EXPECT_EQ(entries[99999].Name, "Same (100000)");
    // Characters that don't suit a tag become underscores one for one: the space and the opening
    // bracket give two, the closing bracket one.
    EXPECT_EQ(entries[1].BeginTag, "<Same__3_>");
    EXPECT_EQ(entries[99999].BeginTag, "<Same__100000_>");
    // Tags have to differ even when letter case is ignored, so they are lowered before they are
    // counted. One clash would make the set smaller than the list.
    QSet<QString> tags;
    for (const TCodeListEntry &e : entries)
        tags.insert(e.BeginTag.toLower());
    EXPECT_EQ(tags.size(), 100000);
    // A "%" in a name is no placeholder.
    const QList<TCodeListEntry> percent = CodeListFromCodebook({{"g", "50%1", "", ""}, {"g", "50%1", "", ""}});
    EXPECT_EQ(percent[1].Name, "50%1 (2)");
    EXPECT_EQ(percent[1].BeginTag, "<50_1__2_>");

    // Import Codebook sees that they cannot fit before it names them.
    QByteArray xml = "<CodeBook xmlns=\"urn:QDA-XML:codebook:1.0\"><Codes>";
    for (int i = 0; i < 100000; ++i)
        xml += "<Code guid=\"" + CodeA.toUtf8() + "\" name=\"Same\" isCodable=\"true\"/>";
    const QString book = file("same.qdc", xml + "</Codes></CodeBook>");
    // The bound is 5 times 100000 plus 1, with four of each five for the letters of "Same". It is
    // a lower bound, since the numbers that would make the names differ are not in it yet.
    EXPECT_EQ(ErrorOf([&] { ImportCodebook(book, dir.path("codes.ini")); }),
              "\"" + book + "\": the names of its 100000 codes take at least 500001 bytes, more than the 16384 a "
                            "code list can hold, so some codes would be lost");
}

// What an import changes or leaves out is told, by the source's name.
TEST_F(Import, TheClosingReportTellsWhatWasMergedLeftOutOrChanged)
{
    // This is code A's GUID with braces and capital letters. GUIDs are compared without regard to
    // either, so it counts as the same code, and the code that comes first in the codebook keeps
    // the codings.
    const QByteArray twin = "<Code guid=\"{AAAAAAAA-0000-0000-0000-000000000001}\" name=\"Twin\" isCodable=\"true\"/>";
    const QString unknown = "cccccccc-0000-0000-0000-000000000001";
    // The unknown code is used three times, once on a selection and twice on the source itself,
    // and the notice adds them up under the source's name.
    const QByteArray sources =
        source("Interview one", "i.txt",
               selection(0, 2, coding(CodeA)) + selection(1, 3, coding(unknown)) + coding(unknown) + coding(unknown)) +
        source("with NUL", "n.txt", selection(3, 5, coding(CodeA)));
    // The length 5 is given because a plain literal would end at the NUL and lose "cd".
    const QString path = qdpx("p.qdpx", {{"project.qde", project(sources, twin)},
                                         {"sources/i.txt", "abcd"},
                                         {"sources/n.txt", QByteArray("ab\0cd", 5)}});
    const TImported done = import(path);
    ASSERT_EQ(done.Files.size(), 3);
    EXPECT_EQ(ReadDocumentText(done.Files[0]), "<A>ab</A>cd\r\n");
    // The text after a NUL stays, and so does the segment in it.
    EXPECT_EQ(ReadDocumentText(done.Files[1]), QString::fromUtf8("ab\xEF\xBF\xBD<A>cd</A>\r\n"));
    // One segment in each document; codings that were left out are not counted. The NUL was
    // replaced by a single character, so positions after it did not move and 3 to 5 is still "cd".
    EXPECT_EQ(done.Segments, 2);
    EXPECT_EQ(done.Notices,
              QStringList({"The codes \"A\" and \"Twin\" share one GUID ({AAAAAAAA-0000-0000-0000-000000000001}): the "
                           "codings of both went to \"A\".",
                           "3 codings in \"Interview one\" of a code that is not in the codebook were left out.",
                           QString::fromUtf8("1 NUL character in \"with NUL\" became \xEF\xBF\xBD, since a document "
                                             "ends at a NUL.")}));
}

// Positions of writers that count CR LF once become code points; others stay.
TEST_F(Import, PositionsOfWritersThatCountCrLfOnceAreCorrected)
{
    // "three" is 10 to 15 in code points, 8 to 13 with each CR LF counted once.
    const QByteArray text = "one\r\ntwo\r\nthree\r\n";
    // Start and end are in the writer's own count. For 4 to 7 the first line is "one" and one
    // break, so "two" starts at 4, which is 5 in code points. The origin is matched in any letter
    // case and with a version after it. With an empty origin 8 to 13 is taken as it stands and
    // begins at a CR.
    const struct {
        const char *origin;
        int start, end;
        const char *document;
    } cases[] = {
        {"ATLAS.ti 23.2.1", 8, 13, "one\r\ntwo\r\n<A>three</A>\r\n"},
        {"atlas.ti", 4, 7, "one\r\n<A>two</A>\r\nthree\r\n"},
        // A selection that ends at the end counts the writer's way too.
        {"ATLAS.ti", 0, 14, "<A>one\r\ntwo\r\nthree\r\n</A>\r\n"},
        {"another tool", 10, 15, "one\r\ntwo\r\n<A>three</A>\r\n"},
        {"", 8, 13, "one\r\ntwo<A>\r\nthr</A>ee\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.origin);
        const QByteArray qde = project(source("s", "s.txt", selection(c.start, c.end, coding(CodeA))), {}, c.origin);
        const QString path = qdpx("p.qdpx", {{"project.qde", qde}, {"sources/s.txt", text}});
        // Each case gets its own output name. The import replaces no file but the chosen one, so a
        // code list left by the case before would stop the next.
        const TImported done = import(path, QStringLiteral("out%1.txt").arg(&c - cases));
        EXPECT_EQ(ReadDocumentText(done.Files[0]), c.document);
    }
    // Past the writer's own length is outside, as for any other.
    const QByteArray past = project(source("s", "s.txt", selection(0, 15, coding(CodeA))), {}, "ATLAS.ti");
    const QString outside = qdpx("o.qdpx", {{"project.qde", past}, {"sources/s.txt", text}});
    // The text has 17 code points but 14 in the writer's count, so 15 is refused. Checking it
    // against 17 without converting it would let it pass. The message quotes the positions as the
    // file gives them.
    EXPECT_TRUE(ErrorOf([&] { import(outside); }).contains("a selection (0 to 15) lies outside its source"));
}

TEST_F(Import, NotesDescriptionsAndUsersAreKeptAndTold)
{
    const QByteArray ref = "<NoteRef targetGUID=\"{%1}\"/>";
    // Note GUIDs differ in their last digit alone, so n has to be a single digit.
    auto noteRef = [&](int n) {
        return QString::fromLatin1(ref).arg(QStringLiteral("99999999-0000-0000-0000-00000000000%1").arg(n)).toUtf8();
    };
    auto note = [&](int n, const QByteArray &inside, const QByteArray &path = {}) {
        return "<Note guid=\"99999999-0000-0000-0000-00000000000" + QByteArray::number(n) + "\" name=\"note " +
               QByteArray::number(n) + "\"" + path + ">" + inside + "</Note>";
    };
    // The four notes hang in different places: 1 on the selection, 2 on the source, 3 on code B
    // and 4 on nothing. What a note belongs to is known from the NoteRef that points to it, not
    // from the note.
    const QByteArray sources = source(
        "Interview", "i.txt",
        "<Description>Recorded at home</Description>" +
            selection(2, 4, "<Description>the mother</Description>" + coding(CodeA) + noteRef(1)) + noteRef(2));
    const QByteArray codes = "<Code guid=\"bbbbbbbb-0000-0000-0000-000000000001\" name=\"B\" isCodable=\"true\">" +
                             noteRef(3) + "</Code>";
    // Note 2 is empty and names an entry of the archive for its text; the others carry their text
    // inside.
    const QByteArray after = "<Notes>" + note(1, "<PlainTextContent>Ask again</PlainTextContent>") +
                             note(2, {}, " plainTextPath=\"internal://n2.txt\"") +
                             note(3, "<PlainTextContent>Code memo</PlainTextContent>") +
                             note(4, "<PlainTextContent>Loose</PlainTextContent>") +
                             "</Notes><Description>The study</Description>";
    // The project helper has no place for users, so they are put in front of the codebook
    // afterwards.
    const QByteArray qde =
        project(sources, codes, "a tool", after)
            .replace("<CodeBook>", "<Users><User guid=\"11111111-1111-1111-1111-111111111111\" name=\"Ann\"/>"
                                   "<User guid=\"11111111-1111-1111-1111-111111111112\" name=\"Bo\"/></Users><CodeBook>");
    const TImported done = import(qdpx("p.qdpx", {{"project.qde", qde},
                                                  {"sources/i.txt", "I: my mother"},
                                                  {"sources/n2.txt", "From a file"}}));
    EXPECT_EQ(done.Users, QStringList({"Ann", "Bo"}));
    // Notes are compared by index, so their order is part of the check: the project's description,
    // then for the source its own before those of its selections, then codes, then loose notes.
    // Note 2 is listed ahead of the selection's although its reference follows in the XML.
    // Positions are -1 where there is no selection.
    struct Expected {
        bool description;
        const char *name, *text, *source, *code;
        int start, end;
    } expected[] = {
        {true, "", "The study", "", "", -1, -1},
        {true, "", "Recorded at home", "Interview", "", -1, -1},
        {false, "note 2", "From a file", "Interview", "", -1, -1},
        {true, "", "the mother", "Interview", "", 2, 4},
        {false, "note 1", "Ask again", "Interview", "", 2, 4},
        {false, "note 3", "Code memo", "", "B", -1, -1},
        {false, "note 4", "Loose", "", "", -1, -1},
    };
    ASSERT_EQ(done.Notes.size(), std::size(expected));
    for (int i = 0; i < done.Notes.size(); ++i) {
        const TExchangeNote &n = done.Notes[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(e.text);
        EXPECT_EQ(n.Description, e.description);
        EXPECT_EQ(n.Name, e.name);
        EXPECT_EQ(n.Text, e.text);
        EXPECT_EQ(n.Source, e.source);
        EXPECT_EQ(n.Code, e.code);
        EXPECT_EQ(n.Start, e.start);
        EXPECT_EQ(n.End, e.end);
    }
    // Those on the source and its selections came in as its memos; the rest are listed.
    EXPECT_EQ(done.Notices, QStringList({"2 notes not taken (1 on the code \"B\", 1 on the project).",
                                         "1 description not taken (1 on the project).",
                                         "2 users not taken (Ann, Bo)."}));
}

// An import that fails half way, or is stopped, leaves no file and no temporary;
// a file that turns up meanwhile where one would go is left as it is.
TEST_F(Import, AnImportThatFailsLeavesNothing)
{
    // The first document is tiny and the second has 200000 bytes, so under a limit of 100000 the
    // failure comes at the second one. The archive is written before the limit is set.
    const QString path = qdpx("p.qdpx", {{"project.qde", project(source("one", "1.txt") + source("two", "2.txt"))},
                                         {"sources/1.txt", "first"},
                                         {"sources/2.txt", QByteArray(200000, 'b')}});
    {
        // The limit is an object of its own block, so its life ends before the next import starts.
        const FileSizeLimit limit(100000);
        EXPECT_TRUE(ErrorOf([&] { import(path); }).startsWith("Cannot write file"));
    }
    EXPECT_EQ(left(), QStringList{"p.qdpx"});
    // The progress callback may throw. Its message comes through unchanged, and the import still
    // clears up after itself.
    EXPECT_EQ(ErrorOf([&] {
                  ImportProjectDocuments(path, dir.path("out.txt"), {}, [](int, int) { throw EFileError("stopped"); });
              }),
              "stopped");
    EXPECT_EQ(left(), QStringList{"p.qdpx"});
    // The file appears after the first document is done, so a check of the names at the start
    // can't see it. The first document is withdrawn too: "out - one.txt" is missing from the
    // listing below.
    const QString message = ErrorOf([&] {
        ImportProjectDocuments(path, dir.path("out.txt"), {}, [&](int done, int) {
            if (done == 1)
                WriteBytes(dir.path("out - two.txt"), "mine");
        });
    });
    EXPECT_EQ(message, "\"" + dir.path("out - two.txt") + "\" already exists and would be replaced: choose another "
                                                         "name, or move that file away first");
    EXPECT_EQ(left(), QStringList({"out - two.txt", "p.qdpx"}));
    EXPECT_EQ(ReadBytes(dir.path("out - two.txt")), "mine");

    // An export that fails leaves the project it would replace as it was, and no temporary.
    QByteArray noise(300000, Qt::Uninitialized);
    // Letters alone, so the text holds no markup. Random letters still take more than half a byte
    // each when compressed, so 300000 of them stay over the limit of 100000.
    quint32 x = 1;
    for (char &c : noise)
        c = char('a' + ((x = x * 1103515245 + 12345) >> 24) % 26);
    TTagArray tags(1);
    tags[0].Name = "A";
    tags[0].BeginTag = "<a>";
    tags[0].EndTag = "</a>";
    {
        const FileSizeLimit limit(100000);
        EXPECT_TRUE(ErrorOf([&] { ExportProject(path, {{"d", "<a>" + QString::fromLatin1(noise) + "</a>"}}, tags); })
                        .startsWith("Cannot write file \"" + path + "\""));
    }
    EXPECT_EQ(left(), QStringList({"out - two.txt", "p.qdpx"}));
    // Two sources is what the archive held from the start; the failed export had one document.
    EXPECT_EQ(ReadProjectFile(path).Sources.size(), 2);
}

// An entry name that leads out of the archive is never read nor used as a path.
TEST_F(Import, SourcePathsThatLeaveTheArchiveAreNotTaken)
{
    // A source's name too long for a file name is cut, at a whole character.
    const QString longName = QString::fromUtf8("访谈").repeated(100);
    const QByteArray sources = source("up", "../x.txt") + source("abs", "/etc/x.txt") +
                               source("back", "a\\..\\..\\x.txt") + source("ok", "ok.txt") + source(longName, "ok.txt");
    // The entry x.txt is at the top of the archive, just where the first and third paths would
    // lead from the folder sources if they were resolved. "outside" in a document would show that
    // one had been followed.
    const QString path = qdpx("p.qdpx", {{"project.qde", project(sources)},
                                         {"sources/ok.txt", "fine"},
                                         {"x.txt", "outside"}});
    const TImported done = import(path);
    // Such a source is skipped and told, in the order of the project, while the sources after it
    // still come in.
    EXPECT_EQ(done.Skipped, QStringList({"text source \"up\" (its plain text is not inside the project)",
                                         "text source \"abs\" (its plain text is not inside the project)",
                                         "text source \"back\" (its plain text is not inside the project)"}));
    ASSERT_EQ(done.Files.size(), 3);
    EXPECT_EQ(done.Files[0], dir.path("out - ok.txt"));
    EXPECT_EQ(ReadDocumentText(done.Files[0]), "fine\r\n");
    EXPECT_EQ(done.Files[1], dir.path("out - " + longName.left(79) + ".txt"));
    EXPECT_EQ(ReadDocumentText(done.Files[1]), "fine\r\n");
}

// Several sources are named after chosen and the source without its file suffix,
// so a document with memos (RTF) is "... - interview1.rtf", which opens as RTF.
TEST_F(Import, DocumentsAreNamedWithoutTheSourcesSuffix)
{
    const QByteArray sources = source("interview1.txt", "a.txt", "<Description>at home</Description>") +
                               source("interview2.DOCX", "b.txt") + source("Dr. Smith", "c.txt");
    const TImported done = import(qdpx("p.qdpx", {{"project.qde", project(sources)},
                                                  {"sources/a.txt", "one"},
                                                  {"sources/b.txt", "two"},
                                                  {"sources/c.txt", "three"}}),
                                  "doc.txt");
    EXPECT_EQ(done.Files, QStringList({dir.path("doc - interview1.rtf"), dir.path("doc - interview2.txt"),
                                       dir.path("doc - Dr. Smith.txt"), dir.path("doc.ini")}));
    EXPECT_EQ(ReadDocumentText(dir.path("doc - interview1.rtf")), "one");
}

// An annotation as QualCoder writes it: a Note holding the selection it is on,
// referred to from the source. It comes in as a memo on that text; one whose
// selection lies outside the source is kept as a memo on the document.
TEST_F(Import, ANoteHoldingASelectionIsAMemoOnItsText)
{
    auto note = [](char n, const QByteArray &at) {
        return "<Note guid=\"99999999-0000-0000-0000-00000000000" + QByteArray(1, n) +
               "\" creatingUser=\"\"><PlainTextContent>memo " + QByteArray(1, n) +
               "</PlainTextContent><PlainTextSelection guid=\"88888888-0000-0000-0000-00000000000" +
               QByteArray(1, n) + "\" " + at + "/></Note>";
    };
    const QByteArray sources =
        source("Interview", "i.txt",
               "<NoteRef targetGUID=\"99999999-0000-0000-0000-000000000001\"/>"
               "<NoteRef targetGUID=\"99999999-0000-0000-0000-000000000002\"/>");
    const QByteArray notes = "<Notes>" + note('1', "startPosition=\"3\" endPosition=\"5\"") +
                             note('2', "startPosition=\"3\" endPosition=\"50\"") + "</Notes>";
    const TImported done = import(qdpx("p.qdpx", {{"project.qde", project(sources, {}, "QualCoder 3.6", notes)},
                                                  {"sources/i.txt", "I: my mother"}}));
    ASSERT_EQ(done.Notes.size(), 2);
    EXPECT_EQ(done.Notes[0].Source, "Interview");
    EXPECT_EQ(done.Notes[0].Start, 3);
    EXPECT_EQ(done.Notes[0].End, 5);
    EXPECT_EQ(done.Notes[1].Start, -1);
    ASSERT_EQ(done.Files.value(0), dir.path("out.rtf"));
    QTextDocument read;
    ReadRtf(ReadBytes(dir.path("out.rtf")), read);
    EXPECT_EQ(DocumentMemo(read), "memo 2");
    const QList<TMemo> memos = AllMemos(read);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos[0].Text, "memo 1");
    EXPECT_EQ(read.toPlainText().mid(memos[0].Start, memos[0].End - memos[0].Start), "my");
    EXPECT_TRUE(done.Notices.isEmpty()) << done.Notices.join('\n').toStdString();
}
