// Transcripts from word processors and PDF in the real window: opened as their
// text, coded, saved as RTF beside the source through the real dialog, reopened.
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QTest>

#include "Child.h"
#include "WindowFixture.h"
#include "app/WindowState.h"
#include "app/TagToolBar.h"
#include "editor/RichEdit.h"

TEST_F(WindowTest, WordOpenDocumentAndPdfOpenCodeAndSaveBesideTheirSource)
{
    WriteBytes(dir.path("codes.ini"), "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n");
    for (const char *name : {"libreoffice.docx", "libreoffice.odt", "libreoffice.pdf"}) {
        SCOPED_TRACE(name);
        const QString source = dir.path(QLatin1String(name));
        // QFile::copy refuses to overwrite, so a leftover of the same name would fail the
        // assertion below.
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(DataPath(QStringLiteral("formats/") + name), source));
        // Taken before the window touches the file, to compare with after the save.
        const QByteArray original = ReadBytes(source);
        form->OpenFiles({source, dir.path("codes.ini")});
        TRichEdit &editor = form->Editor();
        // The expected text lies beside each fixture under its full name, as in
        // libreoffice.docx.txt.
        EXPECT_EQ(editor.Text(), QString::fromUtf8(ReadBytes(DataPath(QStringLiteral("formats/") + name + ".txt"))));
        EXPECT_EQ(form->State().DocumentPath(), source);
        // For these formats the encoding shown is the suffix in capitals, so libreoffice.odt gives
        // ODT.
        EXPECT_EQ(form->Encoding(), QFileInfo(source).suffix().toUpper());

        editor.Select(0, 5);
        form->actionTagExecute(Child<TTagToolBar>(*form, "tbrTag")->Buttons().value(0));
        ASSERT_TRUE(form->State().Unsaved());
        // Holds the tags as well as the words, so the comparison after reopening shows that the
        // coding survives the trip through RTF.
        const QString coded = editor.Text();
        // Only the last suffix is dropped: all three sources lead to libreoffice.rtf.
        const QString rtf = QFileInfo(source).completeBaseName() + ".rtf";
        QFile::remove(dir.path(rtf)); // the last one's: else the offer is "libreoffice (2).rtf"
        const DialogSeen seen = throughDialog([&] { form->btnSaveAsClick(); }, {rtf});
        EXPECT_EQ(seen.offered, rtf);
        EXPECT_EQ(QDir(seen.directory), QDir(dir.path()));
        EXPECT_EQ(form->State().DocumentPanel(), dir.path(rtf));
        EXPECT_EQ(ReadBytes(source), original) << "the source was written over";

        form->OpenDocumentFile(dir.path(rtf));
        EXPECT_EQ(editor.Text(), coded);
    }
}
