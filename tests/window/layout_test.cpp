// Small things of the real window's layout: the coding panel's first height, the
// encoding label that keeps its width, the find dialog that keeps off what it found.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>

#include "Child.h"
#include "WindowFixture.h"
#include "app/FindDialog.h"
#include "platform/CodePage.h"
#include "editor/RichEdit.h"

TEST_F(WindowTest, CodingPanelStartsAtItsHeightAndTheEncodingLabelKeepsItsWidth)
{
    form->OpenDocumentFile(longDocument(3));
    const auto *label = Child<QLabel>(*form, "lblEncoding");
    const auto *path = Child<QLabel>(*form, "panel2");
    QApplication::processEvents();
    const int width = label->width(), pathWidth = path->width();
    form->LoadCodeListFile(sampleCodeList());
    QApplication::processEvents();
    EXPECT_EQ(Child<QWidget>(*form, "plTag")->height(), 48);
    WriteBytes(dir.path("rich.rtf"), "{\\rtf1 rich}");
    form->OpenDocumentFile(dir.path("rich.rtf"));
    QApplication::processEvents();
    EXPECT_EQ(form->Encoding(), "RTF");
    EXPECT_EQ(label->width(), width);
    EXPECT_EQ(path->width(), pathWidth);
}

// Every name the label can show is shown whole, and its tip shows also while
// another window has the focus.
TEST_F(WindowTest, TheEncodingLabelShowsTheWholeName)
{
    SetAnsiCodeSet("UTF-8");
    WriteBytes(dir.path("stray.txt"), "K\xC3\xB6nnen Sie\x85 das wiederholen?");
    const auto *label = Child<QLabel>(*form, "lblEncoding");
    struct { QString path; QString encoding; } cases[] = {
        {DataPath("encodings/english-1252.txt"), "WINDOWS-1252"},
        {dir.path("stray.txt"), "UTF-8 (invalid bytes replaced)"},
        {DataPath("encodings/gbk.txt"), "GB18030"},
    };
    for (const auto &c : cases) {
        form->OpenDocumentFile(c.path);
        QApplication::processEvents();
        EXPECT_EQ(form->Encoding(), c.encoding);
        EXPECT_EQ(label->text(), c.encoding);
        EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(c.encoding)) << c.path.toStdString();
        EXPECT_TRUE(label->toolTip().contains(c.encoding)) << c.path.toStdString();
    }
    EXPECT_TRUE(label->testAttribute(Qt::WA_AlwaysShowToolTips));
    SetAnsiCodeSet(QByteArray());
}

TEST_F(WindowTest, FindDialogKeepsOffTheTextItFound)
{
    form->OpenDocumentFile(longDocument(3));
    form->LoadCodeListFile(sampleCodeList());
    TRichEdit &editor = form->Editor();
    editor.Select(0, 0);
    // The dialog opens where the first lines stand.
    form->btnSearchClick();
    TFindDialog &find = form->FindDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&find));
    // A word of a line the dialog covers, found nowhere before it.
    const QPoint under = editor.viewport()->mapFromGlobal(find.frameGeometry().center());
    QTextCursor c = editor.cursorForPosition(QPoint(under.x(), under.y()));
    c.select(QTextCursor::LineUnderCursor);
    const QString word = QStringLiteral("unique-word");
    c.insertText(word);
    editor.Select(0, 0);
    find.SetFindText(word);
    find.SetWholeWord(false);
    form->FindDialog1Find();
    ASSERT_GT(editor.SelLength(), 0);
    QApplication::processEvents();
    const QRect caret = editor.cursorRect();
    const QRect line(editor.viewport()->mapToGlobal(QPoint(0, caret.y())), QSize(editor.viewport()->width(), caret.height()));
    EXPECT_FALSE(find.frameGeometry().intersects(line));
    find.close();
}
