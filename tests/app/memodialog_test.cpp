/*
 * Checks the memo dialog through its widgets and its answer, and the marks and tool tips that an
 * editor shows for memos. Some tests build the dialog directly and read its fields; the table of
 * cases goes through Ask, which enters the modal AskMemo call and plays the user from a timer,
 * then compares the returned action and text. The last test needs no dialog: it adds a memo to an
 * editor and saves before and after reading the marks.
 */
#include <gtest/gtest.h>

#include "app/MemoDialog.h"
#include "TestSupport.h"
#include "editor/MemoMarks.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "editor/RichEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

// Runs AskMemo and, once its dialog is up, does what the user would.
TMemoAnswer Ask(const QString &anchor, const QString &text, bool existing,
                const std::function<void(TMemoDialog &)> &user)
{
    QWidget owner;
    // The timer must be set before AskMemo, which returns only when its dialog has closed. A zero
    // timeout fires once an event loop runs, here the dialog's own, so the lambda finds that
    // dialog as the active modal widget.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TMemoDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        user(*dialog);
        if (dialog->isVisible())
            dialog->reject(); // a test that did not close it must not hang
    });
    return AskMemo(&owner, anchor, text, existing);
}

void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // The event goes straight to the widget, whatever has the focus, and carries no text. That is
    // enough for Enter and Escape, which are known by their key code, but a letter sent this way
    // would insert nothing; the cases use insertPlainText for that.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(MemoDialog, ShowsTheMemoAndItsTextAsPlainText)
{
    QWidget owner;
    TMemoDialog dialog(&owner, "<b>the city</b>", "old note", true);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.lblAnchor->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.lblAnchor->text().contains("<b>the city</b>"));
    EXPECT_EQ(dialog.edtMemo->toPlainText(), "old note");
    EXPECT_FALSE(dialog.btnDelete->isHidden());

    TMemoDialog fresh(&owner, QString(200, u'x'), "", false);
    EXPECT_TRUE(fresh.btnDelete->isHidden());
    EXPECT_LT(fresh.lblAnchor->text().size(), 120); // a long anchor is shortened

    TMemoDialog document(&owner, "", "about it", true);
    EXPECT_EQ(document.windowTitle(), "Document Memo");
}

// A word processor's comment keeps its CR LF line ends through the editor, which
// works in LF, as the memo editor's own memos keep theirs.
TEST(MemoDialog, KeepsTheMemosLineEnds)
{
    QWidget owner;
    for (const QString &eol : {QStringLiteral("\r\n"), QStringLiteral("\n")}) {
        TMemoDialog dialog(&owner, "the city", "one" + eol + "two", true);
        // This adds a second line break as LF, so in the CR LF case the answer has to give CR LF
        // for the old break and the new one alike.
        dialog.edtMemo->appendPlainText("three");
        dialog.accept();
        EXPECT_EQ(dialog.Answer().text, "one" + eol + "two" + eol + "three");
    }
}

TEST(MemoDialog, AnswersSaveCancelOrDelete)
{
    struct Case {
        const char *name;
        bool existing;
        std::function<void(TMemoDialog &)> user;
        TMemoAnswer::Action action;
        QString text;
    };
    const QList<Case> cases = {
        {"OK saves the edited text, line breaks kept", true,
         [](TMemoDialog &d) {
             d.edtMemo->setPlainText("line one\nline two");
             d.btnOk->click();
         },
         TMemoAnswer::Save, "line one\nline two"},
        {"Ctrl+Enter is OK, Enter a new line", false,
         [](TMemoDialog &d) {
             d.edtMemo->setFocus();
             // A new memo opens here with "a". Enter and then "b" give the expected two lines only
             // if the cursor starts behind that "a".
             Key(d.edtMemo, Qt::Key_Return);
             d.edtMemo->insertPlainText("b");
             Key(d.edtMemo, Qt::Key_Return, Qt::ControlModifier);
         },
         TMemoAnswer::Save, "a\nb"},
        {"Cancel keeps everything", true,
         [](TMemoDialog &d) {
             d.edtMemo->setPlainText("changed");
             d.btnCancel->click();
         },
         TMemoAnswer::Cancel, ""},
        {"Escape is Cancel", true, [](TMemoDialog &d) { Key(&d, Qt::Key_Escape); }, TMemoAnswer::Cancel, ""},
        {"Delete asks to delete", true, [](TMemoDialog &d) { d.btnDelete->click(); }, TMemoAnswer::Delete, ""},
        {"OK on a blank memo deletes it", true,
         [](TMemoDialog &d) {
             d.edtMemo->setPlainText("  \n ");
             d.btnOk->click();
         },
         TMemoAnswer::Delete, ""},
        {"OK on a blank new memo adds none", false,
         [](TMemoDialog &d) {
             d.edtMemo->clear();
             d.btnOk->click();
         },
         TMemoAnswer::Cancel, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TMemoAnswer a = Ask("segment", c.existing ? "old" : "a", c.existing, c.user);
        EXPECT_EQ(a.action, c.action);
        EXPECT_EQ(a.text.toStdString(), c.text.toStdString());
    }
}

TEST(MemoMarks, MarksAndToolTipsShowMemosWithoutChangingTheDocument)
{
    TRichEdit edit;
    edit.SetMemoMark(MemoMark());
    edit.SetText("plain <b>marked</b> text");
    const int at = int(edit.Text().indexOf("marked"));
    AddMemo(edit, at, 6, "a <i>memo</i>\nline two", "Ana & Co");
    // Saved after AddMemo, so the comparison below is about the marks alone and not about the
    // memo.
    const QByteArray rtf = edit.SaveRichText();

    EXPECT_EQ(MarkedText(*edit.document()), QStringList{"marked"});
    EXPECT_EQ(edit.SaveRichText(), rtf); // the mark is not part of the document

    // The memo covers positions 9 to 14, as "plain <b>" is 9 characters long; 11 lies inside it
    // and 0 outside.
    const QString tip = MemoToolTip(edit, at + 2);
    EXPECT_TRUE(tip.contains("a &lt;i&gt;memo&lt;/i&gt;<br>line two")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Ana &amp; Co"));
    EXPECT_TRUE(MemoToolTip(edit, 0).isEmpty());
}
