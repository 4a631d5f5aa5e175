// Whatever the user feeds the program, it neither crashes nor hangs, says what went
// wrong, and the document in the editor survives.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include "FormFixture.h"
#include "editor/DocumentFiles.h"
#include "codelist/TagInfo.h"
#include "patterns/RegExpr.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "formats/TextFile.h"

namespace {

const char *codeList = "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n";

QByteArray utf16le(const QString &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

QByteArray everyByte(int repeat)
{
    QByteArray b;
    for (int r = 0; r < repeat; ++r)
        for (int i = 0; i < 256; ++i)
            b.append(char((i * 37 + r) & 0xFF));
    return b;
}

QStringList entries(const QString &folder) { return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

} // namespace

// Odd but readable documents open as far as they can be read, and can be saved again.
TEST_F(FormTest, OddDocumentsOpenAsFarAsTheyCanBeRead)
{
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + " after}";
    struct Case {
        const char *name;
        QByteArray bytes;
        QString text; // expected editor text; null: anything sane
        int cutAtLine = 0; // the line a NUL cut the text at, which the user is told
    } cases[] = {
        {"binary.txt", everyByte(64), QString(), 1},
        {"binary.rtf", everyByte(64), QString()},
        {"binaryrtf.rtf", "{\\rtf1 " + everyByte(16) + "}", QString()},
        {"empty.txt", "", ""},
        {"empty.rtf", "", ""},
        {"nul.txt", QByteArray("ab\0cd", 5), "ab\r\n", 1},
        {"nulle.txt", "\xFF\xFE" + utf16le("ab") + QByteArray(2, '\0') + utf16le("cd"), "ab\r\n", 1},
        {"odd.txt", "\xFF\xFE" + utf16le("ab") + "c", QString()},
        {"oddbe.txt", QByteArray("\xFE\xFF\0a\0", 5), QString()},
        {"surrogates.txt", "\xFF\xFE" + utf16le(QString(QChar(0xD800)) + "a" + QChar(0xDC00) + "b"), QString()},
        {"deep.rtf", deep, QString()},
        {"controls.rtf", "{\\rtf1{\\fonttbl{\\f0 A;}}\\unknownword123 x\\ \\\\\\'zz\\u\\u-\\u99999999999 y"
                         "\\bin99999999 \\fs-5 \\cf999 \\f77 z\\*\\uc-1 \\'}",
         QString()},
        {"truncated.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\gr", QString()},
        {"truncated2.rtf", "{\\rtf1 Hello {\\b bold", QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        const QString path = writeFile(c.name, c.bytes);
        open(path);
        EXPECT_EQ(messages, c.cutAtLine ? QStringList{NulCutMessage(path, c.cutAtLine)} : QStringList());
        EXPECT_EQ(form->State().DocumentPanel(), path);
        EXPECT_TRUE(form->isEnabled());
        const QString text = form->Editor().Text();
        if (!c.text.isNull()) {
            EXPECT_EQ(text, c.text);
        }
        EXPECT_FALSE(text.contains(QChar(0))) << "NUL in the editor";
        for (int type : {1, 2, 3}) {
            const QString out = dir.path(QStringLiteral("out%1").arg(type));
            EXPECT_TRUE(SaveDocument(*&form->Editor(), out, type)) << type;
        }
    }
}

// A file that cannot be read is reported by name and reason; the editor keeps its
// document and its state.
TEST_F(FormTest, UnreadableDocumentsAreReportedAndTheDocumentStays)
{
    open(writeFile("keep.txt", "keep me"));
    form->State().SetStateWord("Unsaved");
    QDir(dir.path()).mkdir("folder.txt");
    QDir(dir.path()).mkdir("folder.rtf");
    for (const QString name : {"missing.txt", "missing.rtf", "folder.txt", "folder.rtf"}) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        open(dir.path(name));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(dir.path(name))) << messages[0].toStdString();
        EXPECT_GT(messages[0].size(), dir.path(name).size() + 20) << "no reason given";
        EXPECT_EQ(form->Editor().Text(), "keep me\r\n");
        EXPECT_EQ(form->State().DocumentPanel(), dir.path("keep.txt"));
        EXPECT_EQ(form->State().StateWord(), "Unsaved");
    }
}

// Large, many-coded and UTF-16 code lists load completely.
TEST_F(FormTest, LargeAndUnicodeCodeListsLoad)
{
    open(writeFile("a.txt", "<c7>x</c7> text"));
    QByteArray thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += QByteArray("[Code") + QByteArray::number(i) + "]\nabbr=C" + QByteArray::number(i % 100)
                    + "\nbegin=<c" + QByteArray::number(i) + ">\nend=</c" + QByteArray::number(i)
                    + ">\ncolor=00FF00\n";
    // 10 MB: a few codes, then one long comment block and a long value.
    QByteArray big = codeList;
    big += "[Big]\nbegin=<b>\nend=</b>\ndescription=" + QByteArray(5'000'000, 'd') + "\n";
    while (big.size() < 10'000'000)
        big += "; comment line that pads the file to ten megabytes of text\n";
    big += "[Last]\nbegin=<l>\nend=</l>\n";
    const QString unicodeText = QString::fromUtf8("[表扬]\r\nabbr=BY\r\nbegin=<表>\r\nend=</表>\r\ncolor=0000FF\r\n");
    struct Case {
        const char *name;
        QByteArray bytes;
        int codes;
    } cases[] = {
        {"thousand.ini", thousand, 1000},
        {"big.ini", big, 3},
        {"utf16.ini", "\xFF\xFE" + utf16le(unicodeText), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        loadCodesFile(writeFile(c.name, c.bytes));
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(Tags.size(), c.codes);
        EXPECT_EQ(form->Editor().Text(), "<c7>x</c7> text\r\n");
        EXPECT_TRUE(form->isEnabled());
    }
    EXPECT_EQ(Tags[0].BeginTag, ToAnsi(QString::fromUtf8("<表>")));
}

// A code list that is missing or is a folder gives no codes and costs nothing.
TEST_F(FormTest, MissingCodeListGivesNoCodes)
{
    open(writeFile("a.txt", "keep me"));
    loadCodes(codeList);
    QDir(dir.path()).mkdir("folder.ini");
    for (const QString name : {"missing.ini", "folder.ini"}) {
        SCOPED_TRACE(name.toStdString());
        loadCodesFile(dir.path(name));
        EXPECT_TRUE(Tags.isEmpty());
        EXPECT_EQ(form->Editor().Text(), "keep me\r\n");
        EXPECT_TRUE(form->isEnabled());
    }
}

// Save into a folder that cannot take the file: reported with the name, the
// document keeps its unsaved mark, and the file that was there stays whole.
TEST_F(FormTest, SaveThatCannotWriteKeepsThePreviousFile)
{
    open(writeFile("a.txt", "x"));
    loadCodes(codeList);
    form->Editor().SetSelText(QString(20'000, 'y'));
    const QByteArray previous = "the previous version\r\n";
    const QString target = writeFile("target.txt", previous);
    writeFile("plainfile", "not a folder");
    QDir(dir.path()).mkdir("folder.txt");
    struct Case {
        const char *what;
        QString path;
        rlim_t sizeLimit; // 0: none
        const char *reason;
    } cases[] = {
        {"folder is a file", dir.path("plainfile/doc.txt"), 0, "Not a directory"},
        {"target is a folder", dir.path("folder.txt"), 0, "Is a directory"},
        {"disk full while writing", target, 4096, "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString before = form->State().DocumentPanel();
        const QStringList files = entries(dir.path());
        answer(c.path, 2);
        // Replacing another file is agreed to, as the user would to get here.
        if (QFileInfo::exists(c.path))
            confirms = {TAnswer::Yes};
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit)
                limit.emplace(c.sizeLimit);
            form->btnSaveAsClick();
        }
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(c.path)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].endsWith(c.reason)) << messages[0].toStdString();
        EXPECT_EQ(form->State().DocumentPanel(), before);
        EXPECT_TRUE(form->State().DocumentPanel().contains('*'));
        EXPECT_EQ(ReadBytes(target), previous);
        EXPECT_EQ(entries(dir.path()), files) << "a temporary file was left behind";
    }
}

// The replacing write itself: on failure the old content stays and no temporary
// file remains.
TEST(BadInput, FailedWriteLeavesThePreviousFileWhole)
{
    ScratchDir dir;
    const QString path = dir.path("doc.rtf");
    WriteBytes(path, "old content");
    {
        FileSizeLimit limit(1024);
        EXPECT_THROW(WriteWholeFile(path, QByteArray(100'000, 'n')), EFileError);
    }
    EXPECT_EQ(ReadBytes(path), "old content");
    EXPECT_EQ(entries(dir.path()), QStringList{"doc.rtf"});
    WriteWholeFile(path, "new");
    EXPECT_EQ(ReadBytes(path), "new");
}

// A backup that cannot be written never destroys the last good one.
TEST_F(FormTest, FailedBackupKeepsTheLastGoodOne)
{
    const QString backup = dir.path("backup.tmp");
    open(writeFile("a.txt", "x"));
    loadCodes(codeList);
    form->Editor().SetSelText("first");
    backupTick();
    const QByteArray good = ReadBytes(backup);
    ASSERT_TRUE(good.startsWith("{\\rtf"));
    form->Editor().SetSelText(QString(20'000, 'z'));
    {
        FileSizeLimit limit(good.size() + 1024);
        backupTick();
    }
    EXPECT_EQ(ReadBytes(backup), good);
    EXPECT_EQ(entries(dir.path()).filter("backup"), QStringList{"backup.tmp"});
    EXPECT_TRUE(form->isEnabled());
    // A folder where the backup goes: nothing breaks, the work stays.
    QFile::remove(backup);
    QDir(dir.path()).mkdir("backup.tmp");
    backupTick();
    EXPECT_TRUE(form->State().DocumentPanel().contains('*'));
    EXPECT_TRUE(form->Editor().Text().startsWith("first"));
}

// Statistics that cannot write the report, or cannot read the template, say so by
// name; a missing template fails plainly.
TEST_F(FormTest, ReportFailuresAreReported)
{
    open(writeFile("a.txt", "<p>one</p>"));
    loadCodes(codeList);
    const QString tpl = dir.path("result.tpl"), report = dir.path("result.htm");
    QDir(dir.path()).mkdir("result.htm");
    form->btnStatClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Cannot write file \"" + report + "\". Is a directory.");
    QDir(dir.path()).rmdir("result.htm");
    QFile::remove(tpl);
    QDir(dir.path()).mkdir("result.tpl");
    form->btnStatClick();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[1].contains(tpl)) << messages[1].toStdString();
    QDir(dir.path()).rmdir("result.tpl");
    form->btnStatClick();
    EXPECT_EQ(messages.last(), "Failed!");
    EXPECT_EQ(form->Editor().Text(), "<p>one</p>\r\n");
    EXPECT_TRUE(form->isEnabled());
}

// Without a usable default icon the code list still loads, and the user is told
// which file is wrong.
TEST_F(FormTest, MissingOrDamagedDefaultIconIsReported)
{
    open(writeFile("a.txt", "keep me"));
    const QString ico = dir.path("default.ico");
    // One 16x16 entry claiming a huge image at offset 22, then a few bytes of junk.
    static const char brokenIcon[] = "\0\0\1\0\1\0\x10\x10\0\0\1\0 \0\xff\xff\xff\x7f\x16\0\0\0junk";
    struct Case {
        const char *what;
        std::optional<QByteArray> bytes; // none: missing
    } cases[] = {
        {"missing", std::nullopt},
        {"not an icon", QByteArray("GIF89a garbage")},
        {"icon header, broken body", QByteArray(brokenIcon, sizeof brokenIcon - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        QFile::remove(ico);
        if (c.bytes)
            WriteBytes(ico, *c.bytes);
        loadCodes(codeList);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(ico)) << messages[0].toStdString();
        EXPECT_EQ(form->Editor().Text(), "keep me\r\n");
        EXPECT_TRUE(form->isEnabled());
    }
}

// A code's icon file is looked at before it is read: what cannot be an icon is
// refused by name however large it is, and a real icon costs only its own bytes,
// whatever follows it. The big files are sparse: they take no disk space.
TEST_F(FormTest, IconFilesAreJudgedByTheirHeader)
{
    open(writeFile("a.txt", "keep me"));
    const QByteArray icon = ReadBytes(dir.path("default.ico"));
    const qint64 huge = 64LL << 30;
    struct Case {
        const char *what;
        QByteArray start;
        qint64 size; // the file's size, the rest after start being a hole
        bool valid;
    } cases[] = {
        {"64 GB of nothing", {}, huge, false},
        {"an icon, then 64 GB of nothing", icon, huge, true},
        {"header only", icon.left(6), 6, false},
        {"directory cut short", icon.left(20), 20, false},
        {"a picture of another kind", QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(100, 'x'), 108, false},
    };
    bool noSparseFiles = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        const QString ico = writeFile("code.ico", c.start);
        if (!QFile::resize(ico, c.size)) {
            noSparseFiles = true;
            continue;
        }
        loadCodes("[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\nico=" + ico + "\n");
        if (c.valid) {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            ASSERT_EQ(form->CodeImages().size(), 1);
            EXPECT_EQ(form->CodeImages()[0].pixmap(16, 16).toImage().pixelColor(8, 8),
                      QIcon(dir.path("default.ico")).pixmap(16, 16).toImage().pixelColor(8, 8));
        } else {
            EXPECT_EQ(messages, QStringList{"Icon image is not valid: \"" + ico + "\""});
        }
        EXPECT_EQ(form->Editor().Text(), "keep me\r\n");
        QFile::remove(ico);
    }
    if (noSparseFiles)
        GTEST_SKIP() << "this file system holds no sparse file of 64 GB";
}

// Patterns that would backtrack for ever, or are huge, end in a message.
TEST(BadInput, HostilePatternsEndInsteadOfHanging)
{
    const QString as = QString(30, 'a');
    struct Case {
        QString pattern;
        QString subject;
    } cases[] = {
        {"(a+)+b", "b" + as},
        {"(a|aa)*c", "c" + as + as},
        {"(x+x+)+y", "y" + QString(40, 'x')},
        {"(.*)*\\d(.*)*\\d(.*)*\\d!", QString(5000, '1')},
        {QString(100000, 'a'), QString(1000, 'a')},
        {"(" + QString(50000, 'a') + ")" + QString(49998, 'b'), "ab"},
        {QString(50000, '(') + QString(50000, ')'), "x"},
    };
    int reported = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern.left(40).toStdString());
        TRegExpr re(c.pattern);
        try {
            while (re.Exec(c.subject) && re.ExecNext()) {
            }
        } catch (const ERegExpr &e) {
            EXPECT_FALSE(e.message().isEmpty());
            ++reported;
        }
    }
    EXPECT_GE(reported, 3) << "the backtracking cases hit the limit";
}

TEST_F(FormTest, HostileAutoCodePatternIsReportedAndLeavesTheDocument)
{
    const QString text = "b" + QString(40, 'a');
    open(writeFile("a.txt", text.toLatin1()));
    for (const QByteArray &pattern : {QByteArray("(a+)+b"), QByteArray(100000, 'a'), "(" + QByteArray(30000, '(') + QByteArray(30000, ')') + ")"}) {
        SCOPED_TRACE(pattern.left(20).toStdString());
        messages.clear();
        loadCodes(QString::fromLatin1("[A]\nbegin=<a>\nend=</a>\nregExpr=" + pattern + "\n"));
        form->btnAutoTagClick();
        EXPECT_LE(messages.size(), 1);
        EXPECT_EQ(form->Editor().Text(), text + "\r\n");
        EXPECT_TRUE(form->isEnabled());
    }
}

// A 100 MB text reads and splits into its lines (made on the fly).
TEST(BadInput, HundredMegabyteTextDecodes)
{
    ScratchDir dir;
    const QByteArray line = "A line of a long transcript, with some words in it, and an end.\r\n"; // 66 bytes
    QByteArray bytes;
    bytes.reserve(100'000'000 + line.size());
    while (bytes.size() < 100'000'000)
        bytes += line;
    const qsizetype count = bytes.size() / line.size();
    WriteBytes(dir.path("big.txt"), bytes);
    bytes = QByteArray();
    const QStringList lines = SplitLines(DecodeTextFile(ReadWholeFile(dir.path("big.txt"))));
    ASSERT_EQ(lines.size(), count);
    EXPECT_EQ(lines.last(), QString::fromLatin1(line.chopped(2)));
}
