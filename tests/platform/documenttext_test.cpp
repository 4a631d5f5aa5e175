#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/DocumentFiles.h"
#include "platform/DocumentText.h"
#include "platform/RichEdit.h"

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
