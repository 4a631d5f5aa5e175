#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "editor/DocumentFiles.h"
#include "platform/CodePage.h"
#include "formats/DocumentText.h"
#include "platform/Errors.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"

// Read without an editor, every document gives the text the editor shows after
// Open File: the fixtures from word processors and plain text in its encodings.
TEST(DocumentText, SameTextAsTheEditorAfterOpenFile)
{
    ScratchDir dir;
    const QString txt = dir.path("mixed.txt");
    WriteBytes(txt, QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("第一行\rtwo\nthree\r\n\r\nend").toUtf8());
    const QString utf16 = dir.path("u16.txt");
    WriteBytes(utf16, QByteArray("\xFF\xFE", 2) + QByteArray("a\0\r\0\n\0b\0", 8));
    for (const QString &path : {DataPath("rtf/libreoffice.rtf"), DataPath("rtf/pandoc.rtf"),
                                DataPath("rtf/word_like.rtf"), DataPath("rtf/wordpad_gb2312.rtf"), txt, utf16}) {
        TRichEdit editor;
        LoadDocument(editor, path);
        EXPECT_EQ(ReadDocumentText(path), editor.Text()) << path.toStdString();
    }
}

// What the window shows after opening and asks before an ANSI save.
TEST(DocumentText, LoadDocumentSaysWhereTheTextWasCutAndWhatAnAnsiSaveLoses)
{
    ScratchDir dir;
    const QString cut = dir.path("cut.txt");
    WriteBytes(cut, QByteArray("one\r\ntwo\0three", 14));
    TRichEdit editor;
    TTextFileInfo info;
    EXPECT_TRUE(LoadDocument(editor, cut, info));
    EXPECT_EQ(editor.Text(), "one\r\ntwo\r\n");
    EXPECT_EQ(info.nulLine, 2);
    EXPECT_EQ(NulCutMessage(cut, info.nulLine),
              "\"" + cut + "\" was cut at a NUL byte at line 2: the rest of the file is not shown, "
                           "and saving over the file would lose it.");
    TTextFileInfo readInfo;
    ReadDocumentText(cut, &readInfo);
    EXPECT_EQ(readInfo.nulLine, 2);

    // A BOM-less UTF-16 transcript opens whole, labelled as such, with nothing to say.
    const QString utf16 = dir.path("u16.txt");
    WriteBytes(utf16, ReadBytes(DataPath("encodings/german-utf16be.txt")));
    EXPECT_TRUE(LoadDocument(editor, utf16, info));
    EXPECT_EQ(info.encoding, "UTF-16BE");
    EXPECT_EQ(info.nulLine, 0);
    EXPECT_EQ(NulCutMessage(utf16, info.nulLine), QString());
    EXPECT_TRUE(editor.Text().startsWith("Interview: Arbeit und Familie\r\n"));
    QString encoding;
    LoadDocument(editor, DataPath("rtf/pandoc.rtf"), &encoding);
    EXPECT_EQ(encoding, "RTF");

    SetAnsiCodeSet("ISO-8859-1");
    editor.SetText(QString::fromUtf8("Arabic: مرحبا"));
    EXPECT_EQ(AnsiSaveQuestion(editor),
              "5 characters will become \"?\": the code page ISO-8859-1 cannot hold them. Save as ANSI text anyway?");
    EXPECT_EQ(AnsiLossQuestion(1),
              "1 character will become \"?\": the code page ISO-8859-1 cannot hold it. Save as ANSI text anyway?");
    editor.SetText(QString::fromUtf8("Café"));
    EXPECT_EQ(AnsiSaveQuestion(editor), QString());
    SetAnsiCodeSet(QByteArray());
}

// A document past the size limit is refused by name and the editor keeps its text.
TEST(DocumentText, DocumentPastTheSizeLimitLeavesTheEditor)
{
    ScratchDir dir;
    const QString big = dir.path("huge.txt");
    WriteBytes(big, "x");
    if (!QFile::resize(big, MaxFileBytes + 1))
        GTEST_SKIP() << "this file system holds no sparse file";
    TRichEdit editor;
    editor.SetText("keep me");
    try {
        LoadDocument(editor, big);
        FAIL() << "no error";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().contains("\"" + big + "\"")) << e.what();
    }
    EXPECT_EQ(editor.Text(), "keep me");
    EXPECT_THROW(ReadDocumentText(big), EFileError);
}

// A name ending in .rtf is rich text wherever ".txt" stands before it (Save's
// "a.txt.rtf", an import's "doc - interview1.txt.rtf"): Open File and the readers
// of many documents (Statistics over Documents, Coder Agreement) take its text, not
// its markup. Otherwise ".txt" anywhere in the name still means plain text.
TEST(DocumentText, ANameEndingInRtfIsReadAsRichText)
{
    struct Case {
        const char *name;
        bool plain;
    } cases[] = {
        {"a.txt.rtf", false}, {"doc - interview1.txt.RTF", false}, {"notes.txt", true},
        {"x.rtf.txt", true},  {"notes.txt.bak", true},            {"NOTES.TXT", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsPlainTextPath(c.name), c.plain) << c.name;

    ScratchDir dir;
    const QString path = dir.path("doc - interview1.txt.rtf");
    WriteBytes(path, "{\\rtf1 \\u23478?<jt>three</jt>}");
    TRichEdit editor;
    LoadDocument(editor, path);
    EXPECT_EQ(editor.Text(), QString::fromUtf8("家<jt>three</jt>"));
    EXPECT_EQ(ReadDocumentText(path), editor.Text());
}

// Read without an editor, a document's memos are those Open File shows on it, in
// the same places: a rich-text file's own and a word processor's comments.
TEST(DocumentText, SameMemosAsTheEditorAfterOpenFile)
{
    for (const QString &path : {DataPath("rtf/memos/libreoffice_comments.rtf"), DataPath("rtf/memos/velmora.rtf"),
                                DataPath("formats/libreoffice.docx")}) {
        SCOPED_TRACE(path.toStdString());
        TRichEdit editor;
        TTextFileInfo info;
        QList<TImportedComment> comments;
        LoadDocument(editor, path, info, {}, &comments);
        for (const TImportedComment &c : comments)
            AddMemo(editor, int(c.start), int(c.length), c.text, c.author);
        TDocumentMemos memos;
        EXPECT_EQ(ReadDocumentText(path, nullptr, &memos), editor.Text());
        const QList<TMemoPlace> shown = AllMemos(editor);
        ASSERT_FALSE(shown.isEmpty());
        ASSERT_EQ(memos.OnText.size(), shown.size());
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(memos.OnText[i].start, shown[i].Index);
            EXPECT_EQ(memos.OnText[i].length, shown[i].Length);
            EXPECT_EQ(memos.OnText[i].text, shown[i].Memo.Text);
        }
        EXPECT_EQ(memos.OnDocument, DocumentMemo(*editor.document()));
    }
}
