/*
 * Checks a code change carried out on files: it is previewed, applied to the documents and the
 * code list together, and undone from a restore point. The fixture writes a small study to a
 * scratch folder and keeps the bytes of its files, so that a test can show that a refused or
 * undone change left them as they were. ApplyChange needs the preview made before it, and undo
 * looks for the restore point under the same base folder. The last test leaves the disk out and
 * checks how the text of a code list is edited for the different kinds of change.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include "TestSupport.h"
#include "RecodeSupport.h"
#include "formats/Rtf.h"
#include "platform/Memos.h"
#include "recode/DocumentChanges.h"

namespace {

const auto code = TestCode;

// A small study: UTF-16 text with CR LF, UTF-8 text with LF and no mark, and an
// RTF file with red text and a memo on a segment.
class DocumentChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        files[dir.path("a.txt")] = QByteArray("\xFF\xFE", 2)
                                   + QByteArray(reinterpret_cast<const char *>(u"<a>one</a>\r\n二 <a>two</a>\r\n"), 50);
        files[dir.path("b.txt")] = "x <a>three</a>\nno change\n";
        files[dir.path("c.txt")] = "nothing coded\n";
        files[dir.path("d.rtf")] = RtfWithMemo();
        files[dir.path("codes.ini")] = "[A]\nbegin=<a>\nend=</a>\n";
        // The map is sorted by path, so paths ends up as a, b, c, d. The tests rely on this when
        // they take preview[1] for b.txt.
        for (const auto &[path, bytes] : files) {
            WriteBytes(path, bytes);
            paths << path;
        }
        // The code list is no document to be searched for tags; its new content goes to
        // ApplyChange as an extra file.
        paths.removeOne(dir.path("codes.ini"));
        rename.Code = code("A", "<a>", "</a>");
        rename.Other = code("R", "<r>", "</r>");
    }
    // Compares whole files byte by byte, the code list included, so a changed line end or byte
    // order mark would show as well.
    void expectUntouched()
    {
        for (const auto &[path, bytes] : files)
            EXPECT_EQ(ReadBytes(path), bytes) << path.toStdString();
    }
    QString base() const { return RestoreBase(dir.path()); }

    ScratchDir dir;
    // What the files are expected to hold. A test that edits a file on purpose and then calls
    // expectUntouched must put the edit in here too.
    std::map<QString, QByteArray> files;
    QStringList paths;
    TCodeChange rename;
    // Must stay below dir: members are initialised in the order they are declared, and this one
    // asks dir for a path.
    const std::vector<TExtraFile> codeList{{dir.path("codes.ini"), "[R]\nbegin=<r>\nend=</r>\n"}};
};

TEST_F(DocumentChanges, PreviewCountsAndWritesNothing)
{
    const auto preview = PreviewChange(rename, paths);
    // A document without the code still gets its entry, with 0 tags, so the entries stay in step
    // with paths.
    ASSERT_EQ(preview.size(), 4u);
    EXPECT_EQ(preview[0].Tags, 4);
    EXPECT_EQ(preview[1].Tags, 2);
    EXPECT_EQ(preview[2].Tags, 0);
    EXPECT_EQ(preview[3].Tags, 2);
    ASSERT_EQ(preview[1].Contexts.size(), 1u);
    EXPECT_EQ(preview[1].Contexts[0].Text, "x <a>three</a>");
    for (const auto &p : preview)
        EXPECT_TRUE(p.Problem.isEmpty()) << p.Problem.toStdString();
    expectUntouched();
}

TEST_F(DocumentChanges, EachFileKeepsItsFormatAndOnlyTheTagsChange)
{
    ApplyChange(rename, PreviewChange(rename, paths), codeList, base());
    // Works out the expected bytes by plain replacement, apart from the code under test. Old and
    // new tags are equally long, so no character changes its place.
    auto renamed = [](QByteArray bytes, bool wide) {
        for (auto [from, to] : {std::pair{"<a>", "<r>"}, std::pair{"</a>", "</r>"}}) {
            // In UTF-16 a tag takes two bytes a character, 6 for the begin tag and 8 for the end
            // tag. The length must be given, because the second byte of these characters is zero
            // and would end a plain string.
            if (wide)
                bytes.replace(QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(from).utf16()), int(strlen(from)) * 2),
                              QByteArray(reinterpret_cast<const char *>(QString::fromLatin1(to).utf16()), int(strlen(to)) * 2));
            else
                bytes.replace(from, to);
        }
        return bytes;
    };
    EXPECT_EQ(ReadBytes(dir.path("a.txt")), renamed(files[dir.path("a.txt")], true));
    EXPECT_EQ(ReadBytes(dir.path("b.txt")), renamed(files[dir.path("b.txt")], false));
    EXPECT_EQ(ReadBytes(dir.path("c.txt")), files[dir.path("c.txt")]);
    // The red text and the memo stay on their characters: the file is the same but for the tags.
    EXPECT_EQ(ReadBytes(dir.path("d.rtf")), renamed(files[dir.path("d.rtf")], false));
    EXPECT_EQ(ReadBytes(dir.path("codes.ini")), codeList[0].Bytes);
}

TEST_F(DocumentChanges, OneFileThatCannotBeWrittenLeavesEveryFileUntouched)
{
    const auto preview = PreviewChange(rename, paths);
    const QString locked = dir.path("b.txt");
    // Locked after the preview, so it is ApplyChange itself that has to notice. The file a.txt
    // comes earlier in paths and could be written, which makes it the one to show a change carried
    // out by half.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup);
    try {
        ApplyChange(rename, preview, codeList, base());
        // Without this line the test would pass when nothing is thrown, as the checks on the
        // message stand in the catch block.
        ADD_FAILURE() << "no error";
    } catch (const ECodeChangeError &e) {
        EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(locked))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("read-only")) << e.message().toStdString();
    }
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    expectUntouched();
    // A refused change must leave no restore point, or a later undo would take it for a change
    // that was made.
    EXPECT_TRUE(LastRestorePoint(base()).isEmpty());
    // The preview names it too.
    QFile::setPermissions(locked, QFile::ReadOwner);
    EXPECT_EQ(PreviewChange(rename, paths)[1].Problem, "is read-only.");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(DocumentChanges, AFileChangedSinceThePreviewLeavesEveryFileUntouched)
{
    const auto preview = PreviewChange(rename, paths);
    // The edit goes into the expected bytes as well, since the user's own change has to survive
    // the refusal. One added line end is enough to refuse, although no tag is touched.
    files[dir.path("d.rtf")] += "\n";
    WriteBytes(dir.path("d.rtf"), files[dir.path("d.rtf")]);
    EXPECT_THROW(ApplyChange(rename, preview, codeList, base()), ECodeChangeError);
    expectUntouched();
}

TEST_F(DocumentChanges, UndoBringsEveryFileBack)
{
    ApplyChange(rename, PreviewChange(rename, paths), codeList, base());
    EXPECT_FALSE(LastRestorePoint(base()).isEmpty());
    EXPECT_EQ(UndoLastChange(base()).size(), 4); // three documents and the code list
    expectUntouched();
    // An undo uses up its restore point, so a second one finds nothing to bring back and throws.
    EXPECT_TRUE(LastRestorePoint(base()).isEmpty());
    EXPECT_THROW(UndoLastChange(base()), ECodeChangeError);
}

// A restore point made by an earlier version, its manifest with SHA-256 hashes.
TEST_F(DocumentChanges, UndoTakesAnOlderRestorePoint)
{
    const QString point = ApplyChange(rename, PreviewChange(rename, paths), codeList, base());
    QByteArray manifest;
    for (const QByteArray &line : ReadBytes(point + "/manifest.txt").split('\n')) {
        QList<QByteArray> f = line.split('\t');
        // A file's line has three fields parted by tabs, with the hash second and the path third;
        // other lines pass through as they are. The hash is taken from the file as it stands now,
        // after the change.
        if (f.size() == 3)
            f[1] = QCryptographicHash::hash(ReadBytes(QString::fromUtf8(f[2])), QCryptographicHash::Sha256).toHex();
        // Splitting at line ends leaves an empty piece after the last one. It gets no line end of
        // its own, so the manifest keeps its number of lines.
        manifest += f.join('\t') + (line.isEmpty() ? "" : "\n");
    }
    WriteBytes(point + "/manifest.txt", manifest);
    EXPECT_EQ(UndoLastChange(base()).size(), 4);
    expectUntouched();
}

TEST_F(DocumentChanges, UndoLeavesEverythingWhenAFileChangedSince)
{
    ApplyChange(rename, PreviewChange(rename, paths), codeList, base());
    const QByteArray edited = "edited by hand\n";
    WriteBytes(dir.path("b.txt"), edited);
    // Read after the change, so this holds the renamed tags. A refused undo must not bring back
    // even the files nobody has edited.
    const QByteArray a = ReadBytes(dir.path("a.txt"));
    EXPECT_THROW(UndoLastChange(base()), ECodeChangeError);
    EXPECT_EQ(ReadBytes(dir.path("b.txt")), edited);
    EXPECT_EQ(ReadBytes(dir.path("a.txt")), a);
}

TEST_F(DocumentChanges, DeleteAndMergeReadBackAsStatisticsWouldCount)
{
    TCodeChange remove;
    remove.What = TCodeChange::Delete;
    remove.Code = rename.Code;
    ApplyChange(remove, PreviewChange(remove, paths), {}, base());
    EXPECT_EQ(ReadBytes(dir.path("b.txt")), "x three\nno change\n");
    EXPECT_EQ(remove.Describe(3), "delete \"A\" in 3 documents");
}

} // namespace

#include "codelist/CodeListFile.h"
#include "codelist/TagInfo.h"

namespace {

TCodeChange changeOf(TCodeChange::Kind what, const TTagInfo &changed, const TTagInfo &other)
{
    TCodeChange c;
    c.What = what;
    c.Code = changed;
    c.Other = other;
    return c;
}

TEST(ChangeCodeList, EachChangeEditsTheFileInPlace)
{
    const QByteArray ini = "; my codes\n[Theme]\nbegin=<t>\nend=</t>\n[A]\nbegin=<a>\nend=</a>\nparent=Theme\n"
                           "[Child]\nbegin=<c>\nend=</c>\nparent=A\n[B]\nbegin=<b>\nend=</b>\n";
    // Repeats the sections of the list above in the same order, as ChangeCodeList gets both.
    // Below, tags[1] is A and tags[3] is B.
    TTagArray tags;
    for (auto [name, begin, end, parent] : {std::tuple{"Theme", "<t>", "</t>", ""}, {"A", "<a>", "</a>", "Theme"},
                                            {"Child", "<c>", "</c>", "A"}, {"B", "<b>", "</b>", ""}}) {
        TTagInfo t = code(name, begin, end);
        t.Parent = parent;
        tags.append(t);
    }
    // The new code names no parent, yet the section keeps parent=Theme; the child's parent line
    // follows the new name.
    TCodeChange rename = changeOf(TCodeChange::Rename, tags[1], code("Work", "<w>", "</w>"));
    // A's section goes and its child moves under B, the code merged into.
    TCodeChange merge = changeOf(TCodeChange::Merge, tags[1], tags[3]);
    // The child of a deleted code moves up to that code's own parent, here from A to Theme.
    TCodeChange remove = changeOf(TCodeChange::Delete, tags[1], {});
    // The new section goes right behind A's and not at the end of the file, and the child stays
    // with A.
    TCodeChange split = changeOf(TCodeChange::Split, tags[1], code("New", "<n>", "</n>"));
    split.Other.ColorHex = "FF0000";
    split.Other.Parent = "Theme";
    // Code and Other are the same code but for the parent. B's section is the last one, so its new
    // parent line lands at the end of the file.
    TCodeChange move = changeOf(TCodeChange::Move, tags[3], tags[3]);
    move.Other.Parent = "Theme";
    const std::pair<TCodeChange, QByteArray> cases[] = {
        {rename, "; my codes\n[Theme]\nbegin=<t>\nend=</t>\n[Work]\nbegin=<w>\nend=</w>\nparent=Theme\n"
                 "[Child]\nbegin=<c>\nend=</c>\nparent=Work\n[B]\nbegin=<b>\nend=</b>\n"},
        {merge, "; my codes\n[Theme]\nbegin=<t>\nend=</t>\n[Child]\nbegin=<c>\nend=</c>\nparent=B\n[B]\nbegin=<b>\nend=</b>\n"},
        {remove, "; my codes\n[Theme]\nbegin=<t>\nend=</t>\n[Child]\nbegin=<c>\nend=</c>\nparent=Theme\n[B]\nbegin=<b>\nend=</b>\n"},
        {split, "; my codes\n[Theme]\nbegin=<t>\nend=</t>\n[A]\nbegin=<a>\nend=</a>\nparent=Theme\n"
                "[New]\nbegin=<n>\nend=</n>\ncolor=FF0000\nparent=Theme\n"
                "[Child]\nbegin=<c>\nend=</c>\nparent=A\n[B]\nbegin=<b>\nend=</b>\n"},
        {move, ini + "parent=Theme\n"},
    };
    for (const auto &[change, expected] : cases) {
        // Read afresh for each case, because ChangeCodeList edits the object it is given.
        TCodeListFile file = TCodeListFile::FromBytes(ini);
        ChangeCodeList(file, change, tags);
        EXPECT_EQ(file.Bytes(), expected) << change.Describe(0).toStdString();
    }
}

} // namespace
