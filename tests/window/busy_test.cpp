#include <QFileDialog>
#include <QKeyEvent>
#include <QWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "Child.h"
#include "WindowFixture.h"
#include "app/CodePicker.h"
#include "app/Dialogs.h"
#include "coding/Highlighter.h"
#include "formats/DocumentText.h"
#include "editor/RichEdit.h"

// While Open File or Code List colour a long document the window keeps painting,
// but what the user does meanwhile (a code click, typing, another Open File) must
// neither reach the document nor disturb the colouring.

namespace {

enum class Command { OpenFile, CodeList };

struct BusyCase {
    const char *name;
    Command command;
};

void PrintTo(const BusyCase &c, std::ostream *os) { *os << c.name; }

class InputDuringColoring : public WindowTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(InputDuringColoring, ReachesNothing)
{
    const QString first = longDocument(1, "first.txt");
    const QString doc = longDocument(1500);
    const QString codes = sampleCodeList();
    form->OpenDocumentFile(first);
    form->LoadCodeListFile(codes);
    if (GetParam().command == Command::CodeList)
        form->OpenDocumentFile(doc);
    const QString expected = ReadDocumentText(doc);
    // The pass lets input in at once, as a long one does after a while.
    SetColoringPaintInterval(0);
    struct Restore {
        ~Restore() { SetColoringPaintInterval(100); }
    } restore;

    bool running = false;
    bool arrivedInPass = false;
    int dialogs = 0;
    QTimer dialogWatch; // a dialog that input opened is cancelled, so the test goes on
    dialogWatch.setInterval(10);
    QObject::connect(&dialogWatch, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible()) {
                ++dialogs;
                d->reject();
            }
    });
    dialogWatch.start();
    QTimer::singleShot(0, form.get(), [&] {
        arrivedInPass = running;
        QTest::mouseClick(Child<TTagToolBar>(*form, "tbrTag")->Buttons().first(), Qt::LeftButton);
        QTest::keyClicks(editor(), "ab");
        QTest::mouseClick(Child<QToolBar>(*form, "tbrMenu")->widgetForAction(Child<QAction>(*form, "btnOpen")), Qt::LeftButton);
        // The window manager still resizes a busy window: the view lays out anew.
        form->resize(520, 420);
        wheel(3);
    });
    running = true;
    if (GetParam().command == Command::CodeList)
        form->LoadCodeListFile(codes);
    else
        form->OpenDocumentFile(doc);
    running = false;
    ASSERT_TRUE(arrivedInPass) << "the pass let no input in: make the document longer";

    EXPECT_EQ(editor()->Text(), expected);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(form->State().DocumentPanel(), doc);
    EXPECT_EQ(form->State().StateWord(), "Doc");
    // Every segment coloured, the caret at the start, the editor ready for typing.
    EXPECT_EQ(editor()->SelStart(), 0);
    EXPECT_EQ(editor()->SelLength(), 0);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->focusWidget(), editor());
    EXPECT_FALSE(form->Progress()->isVisible());
    EXPECT_FALSE(paintedText().isNull());
    QTest::keyClicks(editor(), "x");
    EXPECT_EQ(editor()->Text(), "x" + expected);
    EXPECT_EQ(form->State().DocumentPanel(), doc + "*");
}

INSTANTIATE_TEST_SUITE_P(Window, InputDuringColoring,
                         ::testing::Values(BusyCase{"OpenFile", Command::OpenFile},
                                           BusyCase{"CodeList", Command::CodeList}),
                         [](const ::testing::TestParamInfo<BusyCase> &info) { return std::string(info.param.name); });

// A message shown while the window is busy (a pattern the engine rejects) can be
// read and answered; the command then goes on and the window is enabled again.
TEST_F(WindowTest, MessageDuringColoringCanBeAnswered)
{
    form->OpenDocumentFile(longDocument(1));
    WriteBytes(dir.path("bad.ini"), "[Open]\nbegin=(\nend=x\ncolor=FF0000\n[Praise]\nbegin=<prs>\nend=</prs>\n"
                                    "color=00FF00\nregExpr=wonderful\n");
    QStringList shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                shown << box->text();
                EXPECT_TRUE(box->isEnabled());
                EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                if (box->isVisible()) {
                    ADD_FAILURE() << "the message box took no click";
                    box->done(0);
                }
            }
    });
    poll.start();
    form->LoadCodeListFile(dir.path("bad.ini"));
    form->btnAutoTagClick();
    poll.stop();
    EXPECT_EQ(shown, (QStringList{"Regular Expression Error!", "Regular Expression Error!"}));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(form->State().CodeListName(), "bad.ini");
    EXPECT_TRUE(editor()->Text().contains("<prs>wonderful</prs>"));
}

// Keys pressed right after Return in Open File's or Code List's dialog wait in the
// window's queue while the command runs: none of them may edit the document or
// start a command that was not ready yet. Keys pressed afterwards work as usual.
struct QueuedCase {
    const char *name;
    void (TForm1::*command)();
    const char *file;
    const char *text; // the document afterwards
};

void PrintTo(const QueuedCase &c, std::ostream *os) { *os << c.name; }

class KeysQueuedDuringACommand : public WindowTest, public ::testing::WithParamInterface<QueuedCase> {
protected:
    // A key as the window system hands it to the window: to whatever has the focus
    // once the events run, through the window's shortcuts first.
    void queueKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
    {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QCoreApplication::postEvent(form->windowHandle(), new QKeyEvent(type, key, modifiers, text));
    }
};

TEST_P(KeysQueuedDuringACommand, ReachNothing)
{
    WriteBytes(dir.path("doc.txt"), "first line\r\n");
    WriteBytes(dir.path("next.txt"), "next document\r\n");
    WriteBytes(dir.path("codes.ini"), "[Praise]\nbegin=<p>\nend=</p>\n");
    form->OpenFiles({dir.path("doc.txt"), dir.path("codes.ini")});
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor()->setFocus();
    const QString path = dir.path(QString::fromUtf8(GetParam().file));
    const QString expected = QString::fromUtf8(GetParam().text);

    TDialogScript script;
    script.fileDialog = [&](TFileDialog &d) {
        d.FileName = path;
        queueKey(Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"));
        queueKey(Qt::Key_Q, Qt::ShiftModifier, QStringLiteral("Q"));
        queueKey(Qt::Key_1, Qt::AltModifier, QStringLiteral("1"));
        queueKey(Qt::Key_K, Qt::ControlModifier, QStringLiteral("\x0b"));
        return true;
    };
    SetDialogScript(&script);
    struct Restore {
        ~Restore() { SetDialogScript(nullptr); }
    } restore;
    (form.get()->*GetParam().command)();
    SetDialogScript(nullptr);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(editor()->Text(), expected);
    EXPECT_FALSE(form->State().DocumentPanel().endsWith('*')) << form->State().DocumentPanel().toStdString();
    EXPECT_FALSE(form->CodePicker().isVisible());
    EXPECT_TRUE(form->isEnabled());

    // Afterwards the window is itself again.
    ASSERT_EQ(QApplication::focusWidget(), editor());
    editor()->Select(0, 0);
    queueKey(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(editor()->Text(), "x" + expected);
}

INSTANTIATE_TEST_SUITE_P(Window, KeysQueuedDuringACommand,
                         ::testing::Values(QueuedCase{"OpenFile", &TForm1::btnOpenClick, "next.txt", "next document\r\n"},
                                           QueuedCase{"CodeList", &TForm1::btnLoadTagClick, "codes.ini", "first line\r\n"}),
                         [](const ::testing::TestParamInfo<QueuedCase> &info) { return std::string(info.param.name); });

} // namespace
