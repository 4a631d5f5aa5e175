// A study's file: what it holds comes back as it was, paths follow the folder,
// lines the program does not know stay, and faults are named.
#include <gtest/gtest.h>

#include <QDir>

#include "TestSupport.h"
#include "platform/Errors.h"
#include "study/Attributes.h"
#include "study/Study.h"
#include "study/StudyFile.h"
#include "study/StudyFixture.h"
#include "study/StudyReport.h"
#include "formats/TextFile.h"

// One study goes through the whole cycle here: read, check, write back, change, log, save
// elsewhere. After each change the expected bytes are changed by hand in the same way and compared
// in full, so a line that is moved, dropped or reformatted anywhere fails the test.
TEST(StudyFile, WrittenAndReadBackWithUnknownLinesKept)
{
    ScratchDir dir;
    QDir().mkpath(dir.path("interviews"));
    WriteBytes(dir.path("interviews/anna.rtf"), "{\\rtf1 a}");
    WriteBytes(dir.path("interviews/ben.txt"), "b");
    WriteBytes(dir.path("codes.ini"), "[a]\n");
    // The text mixes what the reader knows with what it only has to carry along: a comment line,
    // the key owner, the key checked, which is no declared attribute, the section [later feature]
    // and a note line inside the log. None of these may be lost or reported as a problem.
    const QByteArray written = "# my own note\n"
                               "[study]\n"
                               "format = 1\n"
                               "codelist = codes.ini\n"
                               "owner = Kim\n"
                               "\n"
                               "[attribute site]\n"
                               "value = Leeds\n"
                               "value = \xE5\x8C\x97\xE4\xBA\xAC\n"
                               "\n"
                               "[document interviews/anna.rtf]\n"
                               "origin = interviews/anna.docx\n"
                               "site = Leeds\n"
                               "checked = yes\n"
                               "\n"
                               "[document interviews/ben.txt]\n"
                               "site = two\\nlines \\\\ kept\n"
                               "\n"
                               "[later feature]\n"
                               "some = thing\n"
                               "\n"
                               "[log]\n"
                               "change = 2026-05-01T10:00:00 rename \"A\" to \"B\" in 2 documents\n"
                               "note = by hand\n";
    WriteBytes(dir.path("s.vstudy"), written);
    QStringList problems;
    TStudyFile s = ReadStudy(dir.path("s.vstudy"), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_EQ(s.CodeList, "codes.ini");
    // An ASSERT, because the lines below index the list and must not run with fewer than two
    // documents.
    ASSERT_EQ(s.Documents.size(), 2);
    EXPECT_EQ(s.Documents[0].Origin, "interviews/anna.docx");
    // The file holds a backslash and an n, and later two backslashes. Reading turns them into a
    // line break and a single backslash, so a value of several lines still takes one line in the
    // file.
    EXPECT_EQ(s.Documents[1].Value("site"), "two\nlines \\ kept");
    EXPECT_EQ(s.Attributes[0].Values, (QStringList{"Leeds", QString::fromUtf8("\xE5\x8C\x97\xE4\xBA\xAC")}));
    // The file names its documents relative to its own folder; DocumentPaths gives them back as
    // full paths.
    EXPECT_EQ(s.DocumentPaths(), (QStringList{dir.path("interviews/anna.rtf"), dir.path("interviews/ben.txt")}));
    EXPECT_TRUE(CheckStudy(s).Ok());

    // Unchanged, it is written back byte for byte; one value changed is one line.
    EXPECT_EQ(StudyBytes(s).toStdString(), written.toStdString());
    s.Documents[0].SetValue("site", "York");
    QByteArray changed = written;
    // The pattern runs on into the next line to tie it to the section of anna.rtf. The value must
    // change where its line stands, with checked still below it.
    changed.replace("site = Leeds\nchecked", "site = York\nchecked");
    EXPECT_EQ(StudyBytes(s).toStdString(), changed.toStdString());
    // A change to the codes goes at the end of the log, after what was there.
    AddLogEntry(s, QDateTime(QDate(2026, 5, 2), QTime(9, 30)), QStringLiteral("delete \"B\" in 1 documents"));
    changed += "change = 2026-05-02T09:30:00 delete \"B\" in 1 documents\n";
    EXPECT_EQ(StudyBytes(s).toStdString(), changed.toStdString());

    // Saved into another folder, the paths still lead to the same files.
    QDir().mkpath(dir.path("elsewhere/deep"));
    // WriteStudy also changes the study it is given: its paths are rewritten for the new folder.
    // From elsewhere/deep two steps up lead back to the scratch folder, so codes.ini becomes
    // ../../codes.ini.
    WriteStudy(s, dir.path("elsewhere/deep/s.vstudy"));
    EXPECT_EQ(s.CodeList, "../../codes.ini");
    EXPECT_EQ(s.Documents[0].Path, "../../interviews/anna.rtf");
    // Relative paths differ between the two places, so the full paths are compared: both must name
    // the files that were there from the start.
    EXPECT_EQ(ReadStudy(dir.path("elsewhere/deep/s.vstudy")).DocumentPaths(), s.DocumentPaths());
    // Three files lie outside elsewhere/deep: the code list and the two documents.
    EXPECT_EQ(CheckStudy(s).OutsideFolder.size(), 3);
}

// Speakers carry the documents' attributes in sections of their own, after the
// documents; keys that are no attribute stay as they are.
TEST(StudyFile, SpeakersAttributesWrittenAndReadBack)
{
    // Two things are put in on purpose: the second speaker has age before role, against the order
    // in which the attributes are declared, and mood is declared nowhere. The attribute age has no
    // values listed, yet a speaker may use it without a problem being reported.
    const QByteArray written = "# s\n"
                               "[study]\n"
                               "format = 1\n"
                               "\n"
                               "[attribute role]\n"
                               "value = moderator\n"
                               "\n"
                               "[attribute age]\n"
                               "\n"
                               "[document a.txt]\n"
                               "role = none\n"
                               "\n"
                               "[speaker Interviewer]\n"
                               "role = moderator\n"
                               "\n"
                               "[speaker \xE4\xB8\xBB\xE6\x8C\x81\xE4\xBA\xBA]\n"
                               "age = 40s\n"
                               "role = moderator\n"
                               "mood = calm\n";
    QStringList problems;
    TStudyFile s = ParseStudy(written, "s.vstudy", &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    ASSERT_EQ(s.Speakers.size(), 2);
    EXPECT_EQ(s.Speakers[0].Name, "Interviewer");
    EXPECT_EQ(s.Speakers[0].Value("role"), "moderator");
    const QString host = QString::fromUtf8("\xE4\xB8\xBB\xE6\x8C\x81\xE4\xBA\xBA");
    ASSERT_EQ(s.SpeakerIndex(host), 1);
    EXPECT_EQ(s.Speakers[1].Value("age"), "40s");
    // A line whose key is no attribute is kept as raw text, apart from the values, so that writing
    // can put it back.
    EXPECT_EQ(s.Speakers[1].Kept, QStringList{"mood = calm"});
    EXPECT_EQ(s.Documents[0].Value("role"), "none");
    // Written back in the attributes' order; a new speaker comes at the end.
    QByteArray expected = written;
    // Writing follows the declared order, role and then age, so the two lines change places. The
    // kept line mood comes after the attributes and does not move.
    expected.replace("age = 40s\nrole = moderator\n", "role = moderator\nage = 40s\n");
    EXPECT_EQ(StudyBytes(s).toStdString(), expected.toStdString());
    // Asking for a speaker who is not there yet adds one; asking for a known name gives the
    // existing entry, as the next line does with Interviewer.
    s.Speaker("R1").SetValue("age", "20s");
    // A null value takes the line out. The section head stays even with nothing under it, so the
    // speaker remains in the study.
    s.Speaker("Interviewer").SetValue("role", QString());
    expected.replace("[speaker Interviewer]\nrole = moderator\n", "[speaker Interviewer]\n");
    expected += "\n[speaker R1]\nage = 20s\n";
    EXPECT_EQ(StudyBytes(s).toStdString(), expected.toStdString());
    // Once written in this order, the file is stable: reading and writing it again changes no
    // byte.
    EXPECT_EQ(StudyBytes(ParseStudy(StudyBytes(s), "s.vstudy")), StudyBytes(s));
}

// The study and its document are moved together by renaming their folder. A full path in the file
// would still point into a, which is gone after the rename, so CheckStudy passes only if the path
// was stored relative to the study file.
TEST(StudyFile, AFolderMovedWholeStillOpens)
{
    ScratchDir dir;
    QDir().mkpath(dir.path("a/docs"));
    WriteBytes(dir.path("a/docs/one.txt"), "x");
    TStudyFile s;
    // The study's own path is set before documents are added, because they are recorded relative
    // to it.
    s.FilePath = dir.path("a/s.vstudy");
    ASSERT_TRUE(s.AddDocument(dir.path("a/docs/one.txt")));
    // The path is written differently but leads to the same file, so a comparison of the plain
    // strings would not find the duplicate.
    EXPECT_FALSE(s.AddDocument(dir.path("a/docs/../docs/one.txt"))) << "the same file twice";
    WriteStudy(s, dir.path("a/s.vstudy"));
    ASSERT_TRUE(QDir().rename(dir.path("a"), dir.path("b")));
    const TStudyFile moved = ReadStudy(dir.path("b/s.vstudy"));
    EXPECT_EQ(moved.DocumentPaths(), QStringList{dir.path("b/docs/one.txt")});
    EXPECT_TRUE(CheckStudy(moved).Ok());
}

// Each faulty file must be refused with an EFileError that gives both the reason and the path.
// Lesser faults, tried after the loop, are collected as problems while the study still opens.
TEST(StudyFile, FaultsAreNamed)
{
    ScratchDir dir;
    // The binary case gives its length because a QByteArray made from a plain literal ends at the
    // first NUL. The 11 bytes are 8 for the section line, the NUL, the x and the literal's own
    // end. In the case that is not UTF-8, the byte E9 announces a longer character, but a plain t
    // follows.
    struct Case {
        const char *name;
        QByteArray bytes;
        const char *says; // in the error; empty: opens
    } cases[] = {
        {"newer", "[study]\nformat = 2\n", "newer version"},
        {"not a study", "[a]\nbegin=<a>\n", "no [study] section"},
        {"binary", QByteArray("[study]\n\0x", 11), "NUL"},
        {"not UTF-8", "[study]\ncodelist = \xE9t\xE9.ini\n", "not UTF-8"},
        {"bad format", "[study]\nformat = x\n", "format"},
    };
    for (const Case &c : cases) {
        WriteBytes(dir.path("s.vstudy"), c.bytes);
        try {
            ReadStudy(dir.path("s.vstudy"));
            // Reached only when ReadStudy returned without throwing, which is the failure here.
            ADD_FAILURE() << c.name << ": opened";
        } catch (const EFileError &e) {
            EXPECT_TRUE(e.message().contains(c.says)) << c.name << ": " << e.message().toStdString();
            // The message shows the path with the platform's separators, so the expected path is
            // converted as well.
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(dir.path("s.vstudy")))) << c.name;
        }
    }

    // Missing files are named; the rest of the study is there.
    WriteBytes(dir.path("here.txt"), "x");
    // The study has no format line and still opens. It names here.txt twice and ends with a line
    // that has no equals sign.
    WriteBytes(dir.path("s.vstudy"), "[study]\ncodelist = gone.ini\n[document here.txt]\n[document gone.txt]\n"
                                     "[document here.txt]\nnonsense line\n");
    QStringList problems;
    const TStudyFile s = ReadStudy(dir.path("s.vstudy"), &problems);
    EXPECT_EQ(s.Documents.size(), 2) << "a document named twice is one";
    // The two problems are the repeated document and the nonsense line. Files that do not exist
    // are not among them: reading keeps their entries, and CheckStudy finds them afterwards.
    EXPECT_EQ(problems.size(), 2);
    const TStudyCheck check = CheckStudy(s);
    EXPECT_TRUE(check.CodeListMissing);
    EXPECT_EQ(check.MissingDocuments, QStringList{"gone.txt"});
    const QString said = DescribeCheck(s, check);
    EXPECT_TRUE(said.contains("gone.ini") && said.contains("gone.txt")) << said.toStdString();
}

// None of the documents named here is created on disk; adding them and giving them attributes
// works on their names alone.
TEST(StudyFile, AttributesComeFromATableAndGoToTheCounts)
{
    ScratchDir dir;
    TStudyFile s;
    s.FilePath = dir.path("s.vstudy");
    s.AddDocument(dir.path("a.txt"));
    s.AddDocument(dir.path("sub/B.txt"));
    s.AddDocument(dir.path("c.txt"));
    // origin is already a key of the document sections, and an equals sign would split the line in
    // the wrong place, so neither can be an attribute's name.
    EXPECT_FALSE(s.AddAttribute("origin"));
    EXPECT_FALSE(s.AddAttribute("a=b"));
    // The table says b.txt while the study has sub/B.txt: the row is matched without regard to the
    // folder or to upper and lower case. No row names c.txt, which therefore gets no values.
    const TAttributeTable table = ParseAttributeTable("file,site,wave\na.txt,Leeds,1\nb.txt,York,\n");
    EXPECT_EQ(ImportAttributes(s, table), 2);
    EXPECT_EQ(s.Documents[0].Value("site"), "Leeds");
    EXPECT_EQ(s.Documents[1].Value("site"), "York");
    EXPECT_EQ(s.Documents[1].Value("wave"), "");
    EXPECT_EQ(s.Attributes[0].Values, (QStringList{"Leeds", "York"}));

    TStudy counted;
    // The counted documents are fewer than the study's and in another order. The attributes must
    // follow this order: first c.txt with two empty values, then a.txt with Leeds and 1.
    counted.Documents = QStringList{dir.path("c.txt"), dir.path("a.txt")};
    AttachStudyAttributes(counted, s);
    EXPECT_EQ(counted.AttributeNames, (QStringList{"site", "wave"}));
    EXPECT_EQ(counted.DocumentAttributes, (QList<QStringList>{{"", ""}, {"Leeds", "1"}}));

    // The table written for a spreadsheet reads back as it was.
    const TAttributeTable back = ParseAttributeTable(QString::fromUtf8(AttributeTableCsv(AttributesOf(s)).mid(3)));
    EXPECT_EQ(back.Names, (QStringList{"site", "wave"}));
    EXPECT_EQ(back.Rows[1], (QStringList{"sub/B.txt", "York", ""}));
}

// Segments counted by the attributes of the speakers whose turns hold them, over
// every document; the report shows them where its template asks, and a template
// without the place works as before.
TEST(StudyFile, CountsBySpeakerAttribute)
{
    ScratchDir dir;
    WriteBytes(dir.path("a.txt"), "I: <w>job</w>?\r\nR: <w>my job</w> and <w>pay</w>\r\n");
    WriteBytes(dir.path("b.txt"), "Li\xEF\xBC\x9A<w>\xE5\xB7\xA5\xE4\xBD\x9C</w>\r\nI: <w>ok</w>\r\n");
    TStudyFile study = ParseStudy("[study]\nformat = 1\n[attribute role]\nvalue = moderator\nvalue = respondent\n"
                                  "[speaker I]\nrole = moderator\n[speaker R]\nrole = respondent\n",
                                  dir.path("s.vstudy"));
    const TTagArray codes{StudyCode("Work", "<w>", "</w>")};
    TStudy counted = CountStudy(codes, {dir.path("a.txt"), dir.path("b.txt")});
    AttachSpeakerAttributes(counted, study, codes, DefaultSpeakerPattern);
    ASSERT_EQ(counted.SpeakerAttributes.size(), 3);
    // Puts a row into one string, attribute=value:segments/characters, for the first code, the
    // only one here. A row without figures would show 0.
    const auto rowText = [](const TStudy::TSpeakerAttributeCount &r) {
        return QStringLiteral("%1=%2:%3/%4").arg(r.Attribute, r.Value).arg(r.Segments.value(0)).arg(r.Characters.value(0));
    };
    EXPECT_EQ(rowText(counted.SpeakerAttributes[0]), "role=moderator:2/5");
    EXPECT_EQ(rowText(counted.SpeakerAttributes[1]), "role=respondent:2/9");
    EXPECT_EQ(rowText(counted.SpeakerAttributes[2]), "role=:1/2"); // Li has no role
    // The table writes (no value) where the row itself holds an empty one. As endsWith is used,
    // this section must also be the last.
    EXPECT_TRUE(QString::fromUtf8(FormatStudyCsv(counted)).endsWith("By speaker attribute\r\n"
                                                                     "No.,Code,Attribute,Value,Segments,Characters\r\n"
                                                                     "1,Work,role,moderator,2,5\r\n"
                                                                     "1,Work,role,respondent,2,9\r\n"
                                                                     "1,Work,role,(no value),1,2\r\n"));
    // The bar after the place marks where its content ends, so an empty place can be told from one
    // that was left unfilled.
    WriteBytes(dir.path("t.tpl"), "{@speakerattributes}|");
    ASSERT_TRUE(WriteStudyReport(counted, dir.path("t.tpl"), dir.path("r.htm")));
    const QString html = DecodeTextFile(ReadBytes(dir.path("r.htm")));
    EXPECT_TRUE(html.startsWith("<h2>By speaker attribute</h2>")) << html.toStdString();
    EXPECT_TRUE(html.contains("<td class=\"c\">respondent</td><td class=\"f\">2</td><td class=\"f\">9</td>"))
        << html.toStdString();
    // A study without speakers counts none, and the place stays empty.
    AttachSpeakerAttributes(counted, ParseStudy("[study]\nformat = 1\n[attribute role]\n", "s.vstudy"), codes,
                            DefaultSpeakerPattern);
    // The second call replaces the three rows of the first instead of adding to them.
    EXPECT_TRUE(counted.SpeakerAttributes.isEmpty());
    ASSERT_TRUE(WriteStudyReport(counted, dir.path("t.tpl"), dir.path("r.htm")));
    EXPECT_EQ(DecodeTextFile(ReadBytes(dir.path("r.htm"))).trimmed(), "|");
}
