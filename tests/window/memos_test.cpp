// Memos through the real window and the real memo dialog: added on a coded
// segment with the keyboard, kept through Save as RTF and reopening, edited and
// deleted, each one undo step; the close prompt guards them. The quiet mark under
// a memo's text follows each of those steps at once.
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "Child.h"
#include "WindowFixture.h"
#include "app/WindowState.h"
#include "app/SegmentsPane.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"

namespace {

// Presses keys on the memo dialog once it is up: types text (replacing what it
// shows), then Ctrl+Enter; or clicks the button with the given text.
void answerMemo(const QString &text, const QString &button = QString())
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (!button.isEmpty()) {
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text().remove('&') == button)
                    b->click();
            return;
        }
        auto *edit = d->findChild<QPlainTextEdit *>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier);
    });
    poll->start(20);
}

} // namespace

TEST_F(WindowTest, MemoOnACodedSegmentIsAddedEditedDeletedAndKept)
{
    WriteBytes(dir.path("talk.txt"), "I: my mother helped\r\n");
    WriteBytes(dir.path("codes.ini"), "[Family]\nabbr=FAM\nbegin=<f>\nend=</f>\ncolor=FF0000\n");
    form->OpenFiles({dir.path("talk.txt"), dir.path("codes.ini")});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TRichEdit &editor = form->Editor();
    editor.setFocus();
    // "mother" gets a memo, then is coded: the memo stays on the word.
    editor.Select(6, 6);
    answerMemo("why: family support");
    QTest::keyClick(&editor, Qt::Key_M, Qt::ControlModifier);
    QList<TMemoPlace> memos = AllMemos(editor);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos[0].Memo.Text, "why: family support");
    EXPECT_EQ(MarkedText(*editor.document()), QStringList{"mother"}); // marked at once, no pause needed
    EXPECT_TRUE(form->State().Unsaved());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor.Select(6, 6);
    QTest::keyClick(&editor, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(editor.Text(), "I: my <f>mother</f> helped\r\n");
    memos = AllMemos(editor);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(editor.Text().mid(memos[0].Index, memos[0].Length), "mother");
    EXPECT_EQ(MarkedText(*editor.document()), QStringList{"mother"});

    // The segments pane shows the memo beside the segment, and keeps only segments
    // with memos when asked.
    TSegmentsPane &pane = form->SegmentsPane();
    pane.show();
    pane.Refresh();
    TSegmentsModel *model = pane.Model();
    ASSERT_TRUE(model->HasMemoColumn());
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(model->columnCount() - 1, Qt::Horizontal, Qt::DisplayRole).toString(), "Memo");
    EXPECT_EQ(model->data(model->index(0, model->columnCount() - 1), Qt::DisplayRole).toString(), "why: family support");
    EXPECT_EQ(model->Quotes().value(0).Memo, "why: family support");
    pane.hide();

    // Saved as RTF and opened again, the memo is there.
    throughDialog([&] { form->btnSaveAsClick(); }, {QStringLiteral("talk.rtf"), 0});
    ASSERT_EQ(form->State().DocumentPath(), dir.path("talk.rtf"));
    form->OpenDocumentFile(dir.path("talk.rtf"));
    memos = AllMemos(editor);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos[0].Memo.Text, "why: family support");
    EXPECT_EQ(editor.Text().mid(memos[0].Index, memos[0].Length), "mother");
    EXPECT_EQ(MarkedText(*editor.document()), QStringList{"mother"});

    // Edited from the caret in the segment, then deleted; undo brings it back.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor.setFocus();
    editor.Select(memos[0].Index + 2, 0);
    answerMemo("checked with R");
    QTest::keyClick(&editor, Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(AllMemos(editor).size(), 1);
    EXPECT_EQ(AllMemos(editor)[0].Memo.Text, "checked with R");
    editor.Select(memos[0].Index + 2, 0);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    answerMemo(QString(), "Delete");
    QTest::keyClick(&editor, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(AllMemos(editor).isEmpty());
    EXPECT_TRUE(MarkedText(*editor.document()).isEmpty());
    editor.Undo();
    ASSERT_EQ(AllMemos(editor).size(), 1);
    EXPECT_EQ(AllMemos(editor)[0].Memo.Text, "checked with R");
    EXPECT_EQ(MarkedText(*editor.document()), QStringList{"mother"});
    EXPECT_TRUE(form->State().Unsaved());

    // Typing inside the memo: the mark takes the new letter in at once.
    editor.Select(memos[0].Index + 2, 0);
    QTest::keyClick(&editor, Qt::Key_X);
    EXPECT_EQ(MarkedText(*editor.document()), QStringList{"moxther"});
}
