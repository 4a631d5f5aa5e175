// Projects and codebooks as files: what is written, the schema, the round trip and
// damaged input.
#include <QDir>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "ExchangeSupport.h"
#include "TestSupport.h"
#include "exchange/Exchange.h"
#include "formats/Zip.h"
#include "formats/DocumentText.h"
#include "platform/Errors.h"
#include "platform/Memos.h"
#include "formats/Rtf.h"
#include "formats/TextFile.h"
#include "stats/Statistics.h"

namespace {

// Exports coded documents to project archives and codebooks, checks them against the schemas and
// with the readers, and imports them again to compare text, counts and memos. Export takes tagged
// text, removes the tags and stores selections by position; import turns positions back into tags,
// from the code list passed in or, without one, from the code names. Other tests feed in a project
// written by hand, damaged archives and folders where a file is in the way. The code list and the
// two documents below are shared by several tests, so a change to them alters the counts those
// expect.
const char *CodeListText = "[Praise]\nbegin=<prs>\nend=</prs>\ncolor=2E8B57\ndescription=Positive & <fine>\n"
                           "[-]\n[Family]\nbegin=<fam>\nend=</fam>\ncolor=8e44ad\n"
                           "[家庭]\nbegin=<jt>\nend=</jt>\n";

// Documents as the editor holds them: CR LF after every line.
const QList<TDocument> Documents = {
    {"interview", "I: And <fam>your <prs>family</prs></fam>?\r\nR: <prs>Fine</prs>, <fam>my mother</fam>.\r\n"},
    {"访谈", QString::fromUtf8("R: 我<jt>妈妈<prs>很好</prs></jt>。\xF0\xA0\x80\x80<jt>奶奶</jt>\r\n")},
};

class Exchange : public ::testing::Test {
protected:
    // The list is read back through the same loader as any code list file, so the tests get real
    // entries, separators included. It also serves to read a list the import wrote: its bytes are
    // fetched before the file is written again with the same content.
    TTagArray codeList(const QString &name, const QByteArray &ini)
    {
        WriteBytes(dir.path(name), ini);
        TTagArray tags;
        ReadTagList(TIniFile(dir.path(name)), tags);
        return tags;
    }
    // Returns the path, so an archive can be made right where a table of cases needs its name.
    QString zip(const QString &name, const QList<QPair<QString, QByteArray>> &entries)
    {
        WriteBytes(dir.path(name), ZipBytes(entries));
        return dir.path(name);
    }
    ScratchDir dir;
};

// The check runs xmllint as a program of its own, so a machine without it fails the test. The
// ASSERT leaves this helper, not the test that called it. The wait has no time limit, and a
// program that does not start ends it with false.
void expectValid(const QString &file, const char *schema)
{
    QProcess lint;
    lint.start("xmllint", {"--noout", "--schema", SchemaPath(schema), file});
    ASSERT_TRUE(lint.waitForFinished(-1)) << "xmllint (tools/install-deps.sh installs it) did not run";
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

} // namespace

TEST_F(Exchange, ExportedProjectAndCodebookValidateAgainstTheSchemas)
{
    const TTagArray tags = codeList("codes.ini", CodeListText);
    // Seven segments: four in the interview (fam, prs, prs, fam) and three in the other document
    // (jt, prs, jt). Nested ones count on their own.
    EXPECT_EQ(ExportProject(dir.path("study.qdpx"), Documents, tags).Segments, 7);
    const TZipReader zip(ReadBytes(dir.path("study.qdpx")), "study.qdpx");
    WriteBytes(dir.path("project.qde"), zip.Read("project.qde"));
    expectValid(dir.path("project.qde"), "Project-mrt2019.xsd");
    // One UTF-8 text per document beside project.qde, tags removed.
    QStringList names = zip.Names();
    // Text entries are named after GUIDs, so their order in the archive says nothing about which
    // document is which. Sorting puts project.qde first, and the texts are then looked up by
    // content.
    names.sort();
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names[0], "project.qde");
    // "sources/" has 8 characters and a GUID without braces 36, so the name must be just these and
    // the extension.
    EXPECT_EQ(names[2], "sources/" + names[2].mid(8, 36) + ".txt");
    const QStringList texts = {QString::fromUtf8(zip.Read(names[1])), QString::fromUtf8(zip.Read(names[2]))};
    EXPECT_TRUE(texts.contains("I: And your family?\r\nR: Fine, my mother.\r\n"));

    WriteCodebookFile(dir.path("codes.qdc"), CodebookFromCodeList(tags).Codes);
    expectValid(dir.path("codes.qdc"), "Codebook.xsd");
    const QList<TExchangeCode> codes = ReadCodebookFile(dir.path("codes.qdc"));
    // The code list has four entries, but the separator "[-]" is no code and is left out.
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0].Description, "Positive & <fine>");
    // The code list has this colour in small letters; it comes out in capitals.
    EXPECT_EQ(codes[1].Color, "8E44AD");
    // A code's GUID follows from its name: the project and the codebook agree.
    EXPECT_EQ(codes[2].Guid, ReadCodebookFile(dir.path("study.qdpx"))[2].Guid);
}

// Each speaker is a case whose selections are its turns' own text, after the label,
// in every document; the project still validates.
TEST_F(Exchange, SpeakersAreCasesWithTheirTurns)
{
    ExportProject(dir.path("study.qdpx"), Documents, codeList("codes.ini", CodeListText));
    const QByteArray xml = TZipReader(ReadBytes(dir.path("study.qdpx")), "study.qdpx").Read("project.qde");
    WriteBytes(dir.path("project.qde"), xml);
    expectValid(dir.path("project.qde"), "Project-mrt2019.xsd");
    QHash<QString, QString> selections; // guid: "source name:start-end"
    QMap<QString, QStringList> cases;   // speaker: the selections it refers to
    QString source, speaker;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const auto a = r.attributes();
        if (r.name() == u"TextSource")
            source = a.value("name").toString();
        else if (r.name() == u"PlainTextSelection")
            selections.insert(a.value("guid").toString(), QStringLiteral("%1 %2:%3-%4").arg(source, a.value("name"),
                              a.value("startPosition"), a.value("endPosition")));
        else if (r.name() == u"Case")
            speaker = a.value("name").toString();
        else if (r.name() == u"SelectionRef")
            cases[speaker] << a.value("targetGUID").toString();
    }
    ASSERT_FALSE(r.hasError());
    ASSERT_EQ(cases.keys(), (QStringList{"I", "R"}));
    const auto turns = [&](const QString &who) {
        QStringList out;
        for (const QString &guid : cases[who])
            out << selections.value(guid, "missing");
        return out;
    };
    EXPECT_EQ(turns("I"), QStringList{"interview I:3-21"});
    EXPECT_EQ(turns("R"), (QStringList{"interview R:24-42", QString::fromUtf8("访谈 R:3-14")}));
}

TEST_F(Exchange, PositionsCountCodePointsWithLineBreaksAsWritten)
{
    const TTagArray tags = codeList("codes.ini", "[A]\nbegin=<a>\nend=</a>\n");
    // The emoji is one code point but two units in a QString. Counting units would give 5 to 6 for
    // the coded character instead of 4 to 5.
    ExportProject(dir.path("p.qdpx"), {{"d", QString::fromUtf8("\xF0\x9F\x98\x80x\r\n<a>\xE5\xA5\xBD</a>\r\n")}}, tags);
    const TExchangeProject p = ReadProjectFile(dir.path("p.qdpx"));
    ASSERT_EQ(p.Sources.size(), 1);
    EXPECT_EQ(p.Sources[0].Text.toUtf8(), "\xF0\x9F\x98\x80x\r\n\xE5\xA5\xBD\r\n");
    ASSERT_EQ(p.Sources[0].Selections.size(), 1);
    EXPECT_EQ(p.Sources[0].Selections[0].Start, 4); // 😀, x, CR, LF
    EXPECT_EQ(p.Sources[0].Selections[0].End, 5);
}

TEST_F(Exchange, RoundTripGivesBackTheCodedText)
{
    const TTagArray tags = codeList("codes.ini", CodeListText);
    ExportProject(dir.path("study.qdpx"), Documents, tags);

    // With the same code list loaded, the documents come back as they were.
    const TImported same = ImportProjectDocuments(dir.path("study.qdpx"), dir.path("back.txt"), tags);
    // Documents come in the order of the export and the code list last. The assertion guards the
    // indexing in the loop that follows.
    ASSERT_EQ(same.Files, QStringList({dir.path("back - interview.txt"), dir.path("back - 访谈.txt"),
                                       dir.path("back.ini")}));
    EXPECT_EQ(same.Segments, 7);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(ReadDocumentText(same.Files[i]), Documents[i].Text);

    // Without it, the codes get tags of their names, and count as before.
    const TImported fresh = ImportProjectDocuments(dir.path("study.qdpx"), dir.path("new.txt"), {});
    // The list made from the names has three entries, since the separator did not travel.
    const TTagArray made = codeList("new.ini", ReadBytes(dir.path("new.ini")));
    ASSERT_EQ(made.size(), 3);
    EXPECT_EQ(made[0].BeginTag, "<Praise>");
    // The colour 2E8B57 is held with its bytes the other way round, blue first, as 0x578B2E.
    EXPECT_EQ(made[0].Color, 0x578B2E);
    EXPECT_EQ(made[0].Description, "Positive & <fine>");
    EXPECT_EQ(made[2].EndTag, "</家庭>");
    // Index 1 is the separator, which has no counterpart in the new list, so it is skipped to pair
    // the codes by position.
    const TTagArray original = {tags[0], tags[2], tags[3]};
    for (int i = 0; i < 2; ++i) {
        const QString text = ReadDocumentText(fresh.Files[i]);
        for (int c = 0; c < 3; ++c) {
            // The tags differ between the two texts, so each is counted with its own code. Equal
            // counts show that the segments survived, whatever their tags are called now.
            const TStatInfo before = ComputeStatInfo(original[c], Documents[i].Text);
            const TStatInfo after = ComputeStatInfo(made[c], text);
            EXPECT_EQ(after.SegmentCount, before.SegmentCount) << i << c;
            EXPECT_EQ(after.DistinctCount, before.DistinctCount) << i << c;
        }
    }
}

TEST_F(Exchange, ProjectMadeElsewhereBecomesCodedDocuments)
{
    // GUIDs are written with and without braces and in both letter cases, and a reference need not
    // match its definition in either. "Topics" is marked as not codable but is used by a coding,
    // and still gets its tag. The NoteRef points to a note that is not there, which does not stop
    // the import.
    const QByteArray qde = R"(<?xml version="1.0" encoding="utf-8"?>
<Project xmlns="urn:QDA-XML:project:1.0" name="Elsewhere" origin="another tool">
 <Users><User guid="11111111-1111-1111-1111-111111111111" name="me"/></Users>
 <CodeBook><Codes>
  <Code guid="{AAAAAAAA-0000-0000-0000-000000000001}" name="Topics" isCodable="false">
   <Code guid="aaaaaaaa-0000-0000-0000-000000000002" name="Work life" isCodable="true" color="#3c0">
    <Description>Jobs</Description><NoteRef targetGUID="22222222-2222-2222-2222-222222222222"/>
   </Code>
  </Code>
 </Codes></CodeBook>
 <Sources>
  <PictureSource guid="33333333-3333-3333-3333-333333333333" name="photo" path="internal://x.jpg"/>
  <TextSource guid="44444444-4444-4444-4444-444444444444" name="notes" plainTextPath="internal://N.TXT">
   <Description>from a desk</Description>
   <PlainTextSelection guid="55555555-5555-5555-5555-555555555555" startPosition="4" endPosition="8">
    <Coding guid="66666666-6666-6666-6666-666666666666"><CodeRef targetGUID="AAAAAAAA-0000-0000-0000-000000000002"/></Coding>
   </PlainTextSelection>
   <PlainTextSelection guid="55555555-5555-5555-5555-555555555556" startPosition="0" endPosition="6">
    <Coding guid="66666666-6666-6666-6666-666666666667"><CodeRef targetGUID="{aaaaaaaa-0000-0000-0000-000000000001}"/></Coding>
   </PlainTextSelection>
  </TextSource>
  <TextSource guid="77777777-7777-7777-7777-777777777777" name="inline">
   <PlainTextContent>whole</PlainTextContent>
   <Coding guid="88888888-8888-8888-8888-888888888888"><CodeRef targetGUID="aaaaaaaa-0000-0000-0000-000000000002"/></Coding>
  </TextSource>
 </Sources>
</Project>)";
    // Capital letters in the folder and file names, a byte-order mark, LF line breaks.
    const QString path = zip("elsewhere.qdpx", {{"Project.qde", qde}, {"Sources/N.txt", "\xEF\xBB\xBFone\ntwo\n"}});
    // Positions count the text after its byte-order mark, with LF as one character: "one" is 0 to
    // 3 and "two" 4 to 7. So 4 to 8 takes in the last break, and 0 to 6 ends inside "two". LF
    // becomes CR LF in the document without moving the tags.
    const TImported done = ImportProjectDocuments(path, dir.path("in.txt"), {});
    ASSERT_EQ(done.Files.size(), 3);
    // A source that isn't text is passed over and named, and the rest of the project is still
    // imported.
    EXPECT_EQ(done.Skipped, QStringList{"PictureSource \"photo\""});
    // Crossing selections give crossing tags; each code's segment counts on its own.
    // The source's description makes it a document with a memo, written as RTF (which
    // ends without the break a text file ends with).
    ASSERT_TRUE(done.Files[0].endsWith(".rtf"));
    EXPECT_EQ(ReadDocumentText(done.Files[0]), "<Topics>one\r\n<Work_life>tw</Topics>o\r\n</Work_life>");
    QTextDocument notes;
    ReadRtf(ReadBytes(done.Files[0]), notes);
    EXPECT_EQ(DocumentMemo(notes), "from a desk");
    // A coding that sits on the source and not on a selection covers the whole text.
    EXPECT_EQ(ReadDocumentText(done.Files[1]), "<Work_life>whole</Work_life>\r\n");
    const TTagArray made = codeList("in.ini", ReadBytes(dir.path("in.ini")));
    // Nested codes become a flat list, parent before child.
    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[1].Name, "Work life");
    // The short colour #3c0 is widened by doubling each digit: 33, CC, 00.
    EXPECT_EQ(made[1].ColorHex, "33CC00");
    EXPECT_EQ(made[1].Description, "Jobs");
}

TEST_F(Exchange, DamagedInputEndsInAnErrorNamingTheFile)
{
    // This ends inside an open TextSource. The lambda below completes it; used alone it is the
    // broken project, whose XML stops too early.
    const QByteArray head = R"(<Project xmlns="urn:QDA-XML:project:1.0" name="p"><CodeBook><Codes>
<Code guid="aaaaaaaa-0000-0000-0000-000000000001" name="A" isCodable="true"/></Codes></CodeBook><Sources>
<TextSource guid="44444444-4444-4444-4444-444444444444" name="s" plainTextPath="internal://s.txt">)";
    auto project = [&](const char *selection) {
        return head + selection + "</TextSource></Sources></Project>";
    };
    // The sound case: 0 to 3 covers all of "abc". The damaged projects differ from it in one
    // respect, so the message can be tied to that.
    const QByteArray inside = R"(<PlainTextSelection guid="55555555-5555-5555-5555-555555555555" startPosition="0" endPosition="3">
<Coding guid="66666666-6666-6666-6666-666666666666"><CodeRef targetGUID="aaaaaaaa-0000-0000-0000-000000000001"/></Coding></PlainTextSelection>)";
    QByteArray outside = inside, unknownCode = inside;
    outside.replace("endPosition=\"3\"", "endPosition=\"4\"");
    unknownCode.replace("aaaaaaaa-0000-0000-0000-000000000001\"/>", "bbbbbbbb-0000-0000-0000-000000000001\"/>");
    WriteBytes(dir.path("text.qdpx"), "just text");
    // Half of a sound archive lacks the directory at its end, yet it begins as a zip does, and its
    // message is another than that for plain text.
    const QByteArray whole = ReadBytes(zip("whole.qdpx", {{"project.qde", project(inside)}, {"sources/s.txt", "abc"}}));
    WriteBytes(dir.path("cut.qdpx"), whole.left(whole.size() / 2));
    // The archives are written while this table is built, each under its own name, so that the
    // message can be checked for the right file. In "latin1" the byte E9 stands alone at the end,
    // which UTF-8 does not allow. In "outside" the end 4 is one past the three characters.
    struct Case {
        QString file;
        const char *says;
    } cases[] = {
        {dir.path("text.qdpx"), "is not a zip archive"},
        {dir.path("cut.qdpx"), "is not a REFI-QDA project"},
        {zip("other.qdpx", {{"readme.txt", "x"}}), "holds no project.qde"},
        {zip("outside.qdpx", {{"project.qde", project(outside)}, {"sources/s.txt", "abc"}}),
         "a selection (0 to 4) lies outside its source \"sources/s.txt\" of 3 characters"},
        {zip("missing.qdpx", {{"project.qde", project(inside)}}), "holds no file \"sources/s.txt\""},
        {zip("broken.qdpx", {{"project.qde", head}, {"sources/s.txt", "abc"}}), "is not a REFI-QDA project"},
        {zip("latin1.qdpx", {{"project.qde", project(inside)}, {"sources/s.txt", "ab\xE9"}}), "is not UTF-8 text"},
        {zip("empty.qdpx", {{"project.qde", "<Project name=\"p\"/>"}}), "holds no plain-text source"},
    };
    for (const Case &c : cases) {
        const QString message = ErrorOf([&] { ImportProjectDocuments(c.file, dir.path("out.txt"), {}); });
        EXPECT_TRUE(message.contains(c.file)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
    }
    // All eight imports aimed at this file, and none may have made it.
    EXPECT_FALSE(QFile::exists(dir.path("out.txt")));
    // A coding of a code the codebook lacks (a case, say) no longer refuses the project:
    // the rest comes in, and the report tells it.
    const QString unknown = zip("unknown.qdpx", {{"project.qde", project(unknownCode)}, {"sources/s.txt", "abc"}});
    const TImported rest = ImportProjectDocuments(unknown, dir.path("rest.txt"), {});
    // The one coding was left out, so the text comes in without tags.
    EXPECT_EQ(ReadDocumentText(rest.Files[0]), "abc\r\n");
    ASSERT_EQ(rest.Notices.size(), 1);
    EXPECT_TRUE(rest.Notices[0].contains("1 coding in \"s\" of a code that is not in the codebook was left out"));
    WriteBytes(dir.path("wrong.qdc"), "<Project name=\"p\"/>");
    EXPECT_TRUE(ErrorOf([&] { ReadCodebookFile(dir.path("wrong.qdc")); }).contains("its root element is not CodeBook"));
}

// The user agreed to replace the chosen file only: a code list or document named
// after it that is already there stops the import before anything is written.
TEST_F(Exchange, ImportReplacesNoFileButTheChosenOne)
{
    const TTagArray tags = codeList("codes.ini", CodeListText);
    ExportProject(dir.path("two.qdpx"), Documents, tags);
    // With a single document the import writes to the chosen name itself; with two it adds the
    // document's name. Both ways of naming need checking for a file in the way.
    ExportProject(dir.path("one.qdpx"), Documents.mid(0, 1), tags);
    const struct {
        const char *project, *inTheWay;
    } cases[] = {
        {"two.qdpx", "back.ini"},
        {"two.qdpx", "back - 访谈.txt"},
        {"one.qdpx", "back.ini"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.inTheWay);
        // A folder for each case keeps its obstacle from getting in the way of the next one.
        const QString folder = dir.path(QString::number(&c - cases));
        QDir().mkpath(folder);
        const QString inTheWay = folder + '/' + QString::fromUtf8(c.inTheWay);
        WriteBytes(inTheWay, "mine");
        const QString message =
            ErrorOf([&] { ImportProjectDocuments(dir.path(c.project), folder + "/back.txt", tags); });
        EXPECT_EQ(message, "\"" + inTheWay + "\" already exists and would be replaced: choose another name, "
                           "or move that file away first");
        EXPECT_EQ(ReadBytes(inTheWay), "mine");
        // The obstacle is alone in the folder: the chosen file was not written either, although
        // nothing stood in its place.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(inTheWay).fileName()});
    }
    // The chosen file itself is replaced.
    WriteBytes(dir.path("back.txt"), "old");
    const TImported done = ImportProjectDocuments(dir.path("one.qdpx"), dir.path("back.txt"), tags);
    EXPECT_EQ(done.Files, QStringList({dir.path("back.txt"), dir.path("back.ini")}));
    EXPECT_EQ(ReadDocumentText(dir.path("back.txt")), Documents[0].Text);
}

// Memos go as descriptions: of a selection without coding on the memo's text, and
// of the source for the document memo; positions in the text without tags. An
// import gives them back, text and place, with what it read.
TEST_F(Exchange, MemosTravelAsDescriptions)
{
    const TTagArray tags = codeList("codes.ini", "[A]\nbegin=<a>\nend=</a>\n");
    const QString coded = QString::fromUtf8("\xF0\x9F\x98\x80 my <a>mother</a> helped\r\n");
    TDocument doc{"d", coded};
    const qsizetype mother = coded.indexOf("mother");
    // A memo here is a start, a length and a text, counted in QString units with tags included.
    // "mother" has 6 letters, and the emoji takes 2 units, which is where " my" begins.
    doc.Memos = {{mother, 6, "why & <how>"}, {0, coded.indexOf(" my"), "an emoji"}};
    doc.Memo = "a memo on the document";
    // Two memos on the text and the one on the document.
    EXPECT_EQ(ExportProject(dir.path("m.qdpx"), {doc}, tags).Memos, 3);
    const TZipReader zip(ReadBytes(dir.path("m.qdpx")), "m.qdpx");
    WriteBytes(dir.path("project.qde"), zip.Read("project.qde"));
    expectValid(dir.path("project.qde"), "Project-mrt2019.xsd");

    // The import writes a document with memos as RTF, which keeps them.
    const TImported back = ImportProjectDocuments(dir.path("m.qdpx"), dir.path("back.txt"), tags);
    // The chosen name ended in .txt; the extension changes with the format. Using value(0) gives
    // an empty string instead of a crash if no file was made.
    ASSERT_EQ(back.Files.value(0), dir.path("back.rtf"));
    EXPECT_EQ(ReadDocumentText(dir.path("back.rtf")), coded);
    QTextDocument read;
    ReadRtf(ReadBytes(dir.path("back.rtf")), read);
    EXPECT_EQ(DocumentMemo(read), "a memo on the document");
    QMap<QString, QString> on; // memo text -> the text it is on
    // Memo positions count characters of the loaded document, so a cursor spanning start to end
    // gives the text the memo is on. This tests the place by its content and needs no numbers.
    for (const TMemo &m : AllMemos(read)) {
        QTextCursor c(&read);
        c.setPosition(m.Start);
        c.setPosition(m.End, QTextCursor::KeepAnchor);
        on[m.Text] = c.selectedText();
    }
    EXPECT_EQ(on.value("why & <how>"), "mother");
    EXPECT_EQ(on.value("an emoji"), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // The import's result still lists them, with their places in the source.
    QMap<QString, std::pair<qsizetype, qsizetype>> places;
    for (const TExchangeNote &n : back.Notes)
        places[n.Text] = {n.Start, n.End};
    // In the coded text "mother" starts at 9. Without the three characters of the tag and with the
    // emoji as one, that is 5, and six letters later 11.
    EXPECT_EQ(places["why & <how>"], std::make_pair(qsizetype(5), qsizetype(11))); // 😀 counts one
}

// Text that holds private-use characters itself (converted Chinese text may) keeps
// its memos in their places through export and import.
TEST_F(Exchange, MemosKeepTheirPlaceBesidePrivateUseCharacters)
{
    const TTagArray tags = codeList("codes.ini", "[A]\nbegin=<a>\nend=</a>\n");
    // Four characters, a space and the tag come before "word", so it starts at 8 here and at 5
    // once the tag is gone. A private-use character that was dropped or taken for a mark would
    // shift the memo.
    const QString coded = QString(QChar(0xE000)) + QChar(0xE002) + "1" + QChar(0xE001) + " <a>word</a> end\r\n";
    TDocument doc{"d", coded};
    doc.Memos = {{coded.indexOf("word"), 4, "on word"}};
    ExportProject(dir.path("u.qdpx"), {doc}, tags);
    const TImported back = ImportProjectDocuments(dir.path("u.qdpx"), dir.path("u.txt"), tags);
    ASSERT_EQ(back.Files.value(0), dir.path("u.rtf"));
    EXPECT_TRUE(ReadDocumentText(dir.path("u.rtf")).contains(" <a>word</a> end"));
    QTextDocument read;
    ReadRtf(ReadBytes(dir.path("u.rtf")), read);
    const QList<TMemo> memos = AllMemos(read);
    // Exactly one memo, so the characters in the text have not been read as a further one.
    ASSERT_EQ(memos.size(), 1);
    QTextCursor c(&read);
    c.setPosition(memos[0].Start);
    c.setPosition(memos[0].End, QTextCursor::KeepAnchor);
    EXPECT_EQ(c.selectedText(), "word");
}

// A memo whose edge lies inside a tag (selected from the middle of one) keeps the
// tag whole: the segment stays a segment and the memo is on the text beside it.
TEST_F(Exchange, MemoEdgesInsideATagMoveToTheTagsEdge)
{
    const TCodebookOfList codes = CodebookFromCodeList(codeList("codes.ini", "[E]\nbegin=<e>\nend=</e>\n"));
    const QString coded = "x <e>real</e> y";
    struct Case {
        qsizetype start, length;
        const char *on; // the plain text the memo is on
    } cases[] = {
        {3, 6, "real"},     // from inside <e> to the end of real
        {5, 6, "real"},     // from real into </e>
        {1, 11, " real"},   // from the blank before <e> into </e>
        {11, 4, " y"},      // from inside </e> to the end
        {3, 1, ""},         // wholly inside <e>
        {4, 7, "real"},     // from inside <e> to inside </e>
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1+%2").arg(c.start).arg(c.length).toStdString());
        const TExchangeSource s = SourceFromDocument("d", coded, codes, nullptr, {{c.start, c.length, "m"}});
        EXPECT_EQ(s.Text, "x real y");
        ASSERT_EQ(s.Selections.size(), 1);
        EXPECT_EQ(s.Selections[0].Start, 2);
        EXPECT_EQ(s.Selections[0].End, 6);
        ASSERT_EQ(s.Memos.size(), 1);
        EXPECT_EQ(s.Text.mid(s.Memos[0].Start, s.Memos[0].End - s.Memos[0].Start), c.on);
    }
}

// Attributes go as variables with a case per document, validate, and come back
// with each document on import.
TEST_F(Exchange, AttributesTravelAsVariablesOfCases)
{
    const TTagArray tags = codeList("codes.ini", CodeListText);
    QList<TDocument> docs = Documents;
    docs[0].Values = {{"site", "Leeds"}, {"wave", "1"}};
    docs[1].Values = {{"site", QString::fromUtf8("北京")}};
    ExportProject(dir.path("study.qdpx"), docs, tags);
    const TZipReader zip(ReadBytes(dir.path("study.qdpx")), "study.qdpx");
    WriteBytes(dir.path("project.qde"), zip.Read("project.qde"));
    expectValid(dir.path("project.qde"), "Project-mrt2019.xsd");

    const TExchangeProject back = ReadProjectFile(dir.path("study.qdpx"));
    EXPECT_EQ(back.Variables, (QStringList{"site", "wave"}));
    ASSERT_EQ(back.Sources.size(), 2);
    EXPECT_EQ(back.Sources[0].Values, docs[0].Values);
    EXPECT_EQ(back.Sources[1].Values, docs[1].Values);

    const TImported imported = ImportProjectDocuments(dir.path("study.qdpx"), dir.path("in.txt"), tags);
    EXPECT_EQ(imported.Variables, (QStringList{"site", "wave"}));
    ASSERT_EQ(imported.Values.size(), 2);
    EXPECT_EQ(imported.Values[1], docs[1].Values);

    // A value on the source itself, as some tools write it, counts too.
    QByteArray qde = zip.Read("project.qde");
    const QByteArray guid = QByteArray("6f1c3c52-0000-4000-8000-000000000001");
    qde.replace("<Cases>", "<Cases><!-- -->");
    const int at = qde.indexOf("plainTextPath");
    const int close = qde.indexOf('>', at);
    QByteArray var = "<VariableValue><VariableRef targetGUID=\"" + guid + "\"/><TextValue>yes</TextValue></VariableValue>";
    qde.insert(close + 1, var);
    qde.replace("<Variables>", "<Variables><Variable guid=\"" + guid + "\" name=\"checked\" typeOfVariable=\"Text\"/>");
    QList<QPair<QString, QByteArray>> entries;
    for (const QString &n : zip.Names())
        entries.append({n, n == "project.qde" ? qde : zip.Read(n)});
    const QString edited = this->zip("edited.qdpx", entries);
    const TExchangeProject withOwn = ReadProjectFile(edited);
    EXPECT_EQ(withOwn.Sources[0].Values.first(), (TExchangeValue{"checked", "yes"}));
}
