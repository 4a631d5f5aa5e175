// The keyboard on the real window: answering the close prompt with Escape, and
// typing on after a code's button was clicked.
#include <QAccessible>
#include <QApplication>
#include <QDockWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QMenuBar>
#include <QTreeView>

#include "Child.h"
#include "WindowFixture.h"
#include "app/CodePicker.h"
#include "app/Dialogs.h"
#include "app/SegmentsPane.h"
#include "app/TagToolBar.h"
#include "app/WindowState.h"
#include "editor/RichEdit.h"

namespace {

class Keyboard : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteBytes(dir.path("doc.txt"), "first line\r\n");
        WriteBytes(dir.path("other.txt"), "other document\r\n");
        WriteBytes(dir.path("codes.ini"), "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n");
        form->OpenFiles({dir.path("doc.txt"), dir.path("codes.ini")});
        ASSERT_EQ(form->State().CodeListName(), "codes.ini");
    }
    // Runs command while the user presses key on the message box it shows; returns
    // the box's text.
    QString answerBox(const std::function<void()> &command, Qt::Key key)
    {
        QString asked;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !asked.isNull() || !box->isVisible())
                return;
            asked = box->text();
            QTest::keyClick(box, key);
        });
        poll.start(20);
        command();
        return asked;
    }
};

} // namespace

// A box closed without an answer keeps the window and its unsaved coding, whether
// the window was being closed or another document was to replace it.
TEST_F(Keyboard, EscapeOnTheClosePromptKeepsTheWork)
{
    form->Editor().setFocus();
    QTest::keyClicks(&form->Editor(), "typed ");
    const QString text = form->Editor().Text();
    ASSERT_TRUE(form->State().Unsaved());

    EXPECT_EQ(answerBox([&] { form->close(); }, Qt::Key_Escape), "Save the file?");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(answerBox([&] { form->OpenDroppedFiles({dir.path("other.txt")}); }, Qt::Key_Escape),
              "Save the file?");
    EXPECT_EQ(form->Editor().Text(), text);
    EXPECT_TRUE(form->State().Unsaved());
    EXPECT_EQ(form->State().DocumentPath(), dir.path("doc.txt"));

    // No still discards, as before.
    EXPECT_EQ(answerBox([&] { form->OpenDroppedFiles({dir.path("other.txt")}); }, Qt::Key_N), "Save the file?");
    EXPECT_EQ(form->State().DocumentPath(), dir.path("other.txt"));
}

// Clicking a code's button codes the selection and leaves the caret right after
// the end tag, so the next keys land in the document.
TEST_F(Keyboard, TypingGoesOnAfterACodeButton)
{
    TRichEdit &editor = form->Editor();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor.setFocus();
    editor.Select(0, 5);
    auto *button = qobject_cast<QToolButton *>(Child<TTagToolBar>(*form, "tbrTag")->Buttons().value(0));
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "!");
    EXPECT_EQ(editor.Text(), "<p>first</p>! line\r\n");
    EXPECT_EQ(QApplication::focusWidget(), &editor);
}

// Every command has a key and a place in the menu bar; Shift+F10 and the Menu key
// open the context menu at the caret; F6 leaves the editor for the command bar and
// comes back.
TEST_F(Keyboard, EveryCommandCanBeReachedWithoutTheMouse)
{
    QStringList missing;
    QSet<QString> keys;
    for (QAction *menu : form->menuBar()->actions())
        for (QAction *a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            if (a->shortcut().isEmpty())
                missing << a->text();
            else
                EXPECT_FALSE(keys.contains(a->shortcut().toString())) << a->shortcut().toString().toStdString();
            keys << a->shortcut().toString();
        }
    EXPECT_EQ(missing.join(", ").toStdString(), "");
    for (QAction *a : Child<QMenu>(*form, "mnuStudy")->actions())
        EXPECT_TRUE(a->isSeparator() || keys.contains(a->shortcut().toString())) << a->text().toStdString();

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TRichEdit &editor = form->Editor();
    editor.setFocus();
    auto *menu = Child<QMenu>(*form, "PopMenu");
    for (const QKeyCombination key : {Qt::SHIFT | Qt::Key_F10, QKeyCombination(Qt::Key_Menu)}) {
        QTest::keyClick(&editor, key.key(), key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 60'000));
        EXPECT_TRUE(editor.viewport()->rect().contains(editor.viewport()->mapFromGlobal(menu->pos())));
        menu->hide();
    }

    QTest::keyClick(&editor, Qt::Key_F6);
    auto *button = qobject_cast<QToolButton *>(QApplication::focusWidget());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->parent(), Child<QToolBar>(*form, "tbrMenu"));
    QTest::keyClick(button, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    EXPECT_EQ(editor.accessibleName(), "Document");
}

// Coding a transcript and reading back what was coded, without the mouse: the
// picker, the last code again, a code's own key, the segments pane and its rows.
TEST_F(Keyboard, CodeAndReadBackWithTheKeyboard)
{
    WriteBytes(dir.path("talk.txt"), "one two three four\r\n");
    WriteBytes(dir.path("talk.ini"), "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n"
                                     "[Blame]\nabbr=BLM\nbegin=<b>\nend=</b>\ncolor=0000FF\n");
    form->OpenFiles({dir.path("talk.txt"), dir.path("talk.ini")});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    TRichEdit &editor = form->Editor();
    editor.setFocus();
    editor.Select(0, 0);
    const auto key = [&](QKeyCombination k) { QTest::keyClick(QApplication::focusWidget(), k.key(), k.keyboardModifiers()); };

    // "one" by the picker, filtered to Blame.
    for (int i = 0; i < 3; ++i)
        key(Qt::SHIFT | Qt::Key_Right);
    key(Qt::CTRL | Qt::Key_K);
    TCodePicker &picker = form->CodePicker();
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker.isVisible(); }, 60'000));
    QTest::keyClicks(QApplication::focusWidget(), "bl");
    key(QKeyCombination(Qt::Key_Return));
    EXPECT_EQ(editor.Text(), "<b>one</b> two three four\r\n");
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    // "two" with the last code again, "three" with Praise's key.
    key(QKeyCombination(Qt::Key_Right));
    for (int i = 0; i < 3; ++i)
        key(Qt::SHIFT | Qt::Key_Right);
    key(QKeyCombination(Qt::Key_F4));
    key(QKeyCombination(Qt::Key_Right));
    for (int i = 0; i < 5; ++i)
        key(Qt::SHIFT | Qt::Key_Right);
    key(Qt::ALT | Qt::Key_1);
    EXPECT_EQ(editor.Text(), "<b>one</b> <b>two</b> <p>three</p> four\r\n");

    // F8 shows the pane; its rows are the segments, in place order.
    key(QKeyCombination(Qt::Key_F8));
    TSegmentsPane &pane = form->SegmentsPane();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pane.isVisible(); }, 60'000));
    pane.Refresh();
    TSegmentsModel *model = pane.Model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->CodeCount(1), 2);
    // The last row, activated with Enter, selects that segment in the editor.
    pane.View()->setFocus();
    pane.View()->setCurrentIndex(model->index(2, 0));
    QTest::keyClick(pane.View(), Qt::Key_Return);
    EXPECT_EQ(editor.SelText(), "<p>three</p>");
    // Undo takes the last coding back, and the pane follows.
    editor.Undo();
    pane.Refresh();
    EXPECT_EQ(model->rowCount(), 2);
}

namespace {

// "beta" of a one-line document, selected in the active window, with a code list.
class CodeKeysTest : public WindowTest {
protected:
    void load(const QByteArray &codes)
    {
        WriteBytes(dir.path("doc.txt"), "alpha beta gamma.\r\n");
        WriteBytes(dir.path("codes.ini"), codes);
        form->OpenFiles({dir.path("doc.txt"), dir.path("codes.ini")});
        ASSERT_EQ(form->State().CodeListName(), "codes.ini");
    }
    void selectBeta()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        editor()->setFocus();
        editor()->Select(6, 4);
    }
};

struct AltKeyCase {
    const char *name;
    QKeyCombination key;
    const char *text; // the line afterwards
};

void PrintTo(const AltKeyCase &c, std::ostream *os) { *os << c.name; }

class AltKeys : public CodeKeysTest, public ::testing::WithParamInterface<AltKeyCase> {};

} // namespace

// Alt+1 to Alt+9 are the first nine codes even when a code has a key of its own,
// which works as well; an Alt key that is no command types nothing.
TEST_P(AltKeys, CodeOrDoNothing)
{
    load("[First]\nbegin=<f>\nend=</f>\nshortcut=Ctrl+Shift+F\n[Second]\nbegin=<s>\nend=</s>\n");
    selectBeta();
    const QKeyCombination key = GetParam().key;
    QTest::keyClick(editor(), key.key(), key.keyboardModifiers());
    EXPECT_EQ(editor()->Text(), QString::fromUtf8(GetParam().text) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Window, AltKeys,
    ::testing::Values(AltKeyCase{"Alt1", Qt::ALT | Qt::Key_1, "alpha <f>beta</f> gamma."},
                      AltKeyCase{"Alt2", Qt::ALT | Qt::Key_2, "alpha <s>beta</s> gamma."},
                      AltKeyCase{"OwnKey", Qt::CTRL | Qt::SHIFT | Qt::Key_F, "alpha <f>beta</f> gamma."},
                      AltKeyCase{"Alt7", Qt::ALT | Qt::Key_7, "alpha beta gamma."},
                      AltKeyCase{"AltO", Qt::ALT | Qt::Key_O, "alpha beta gamma."},
                      AltKeyCase{"AltX", Qt::ALT | Qt::Key_X, "alpha beta gamma."}),
    [](const ::testing::TestParamInfo<AltKeyCase> &info) { return std::string(info.param.name); });

// A code's own key that a command has is refused with a message naming its
// section; the list is loaded and the command keeps its key.
TEST_F(CodeKeysTest, KeyOfACommandIsRefused)
{
    QStringList messages;
    TDialogScript script;
    script.message = [&](const QString &text, bool) { messages << text; };
    SetDialogScript(&script);
    struct Restore {
        ~Restore() { SetDialogScript(nullptr); }
    } restore;
    load("[Praise]\nbegin=<p>\nend=</p>\nshortcut=Ctrl+S\n");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("[Praise] shortcut=Ctrl+S")) << messages[0].toStdString();
    SetDialogScript(nullptr);

    selectBeta();
    const DialogSeen seen = throughDialog([&] { QTest::keyClick(editor(), Qt::Key_S, Qt::ControlModifier); }, {});
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(editor()->Text(), "alpha beta gamma.\r\n");
    selectBeta();
    QTest::keyClick(editor(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(editor()->Text(), "alpha <p>beta</p> gamma.\r\n");
}

// Every menu item underlines a letter of its own; the command bar's buttons name
// their command and key; screen readers meet the menu bar first and a name on
// every command-bar control; F6 shows the focus mark on the button at once.
TEST_F(Keyboard, MenusHintsAndFocusMark)
{
    for (QAction *menu : form->menuBar()->actions()) {
        QSet<QChar> letters;
        for (QAction *a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            const QKeySequence letter = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(letter.isEmpty()) << a->text().toStdString();
            EXPECT_FALSE(letters.contains(a->text().at(a->text().indexOf('&') + 1).toLower())) << a->text().toStdString();
            letters << a->text().at(a->text().indexOf('&') + 1).toLower();
        }
    }
    QStringList edit;
    for (QAction *a : Child<QMenu>(*form, "mnuEdit")->actions())
        edit << a->text();
    EXPECT_TRUE(edit.contains("Cu&t") && edit.contains("&Copy") && edit.contains("&Paste")) << edit.join(',').toStdString();
    auto *bar = Child<QToolBar>(*form, "tbrMenu");
    EXPECT_EQ(bar->widgetForAction(Child<QAction>(*form, "btnOpen"))->toolTip(), "Open File (Ctrl+O)");
    for (QWidget *w : bar->findChildren<QToolButton *>())
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form.get())->child(0)->object(), form->menuBar());

    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Editor().setFocus();
    QWidget *first = bar->widgetForAction(Child<QAction>(*form, "btnOpen"));
    const QImage plain = first->grab().toImage();
    QTest::keyClick(&form->Editor(), Qt::Key_F6);
    ASSERT_EQ(QApplication::focusWidget(), first);
    EXPECT_NE(first->grab().toImage(), plain);
}

// A document's memos can be read before any code list is loaded.
TEST_F(WindowTest, MemoCommandsNeedOnlyADocument)
{
    WriteBytes(dir.path("doc.txt"), "text\r\n");
    form->OpenDocumentFile(dir.path("doc.txt"));
    for (const char *name : {"actMemo", "actDocumentMemo", "actMemos"})
        EXPECT_TRUE(Child<QAction>(*form, name)->isEnabled()) << name;
}

// The window's size and the segments pane come back as the user left them.
TEST_F(WindowTest, LayoutIsRemembered)
{
    form->resize(700, 500);
    Child<QAction>(*form, "actSegments")->trigger();
    ASSERT_TRUE(form->close());
    form = std::make_unique<TForm1>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(form->size(), QSize(700, 500));
    EXPECT_TRUE(Child<QDockWidget>(*form, "dockSegments")->isVisible());
}
