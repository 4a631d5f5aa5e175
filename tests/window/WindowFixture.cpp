/*
 * Drives the program's main window in tests the way a user would, with real key presses, clicks
 * and wheel turns. SetUp builds a fresh window for each test, and TearDown removes it together
 * with the global code list. Commands that open modal dialogs block until these close, so a timer
 * started beforehand finds each dialog and answers it from inside the command. The remaining
 * helpers prepare documents, picture the editor, catch files handed to the desktop and click into
 * charts.
 */
#include "Child.h"
#include "WindowFixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "platform/ReportViewer.h"
#include "app/ChartsPane.h"
#include <QSvgWidget>
#include "codelist/TagInfo.h"
#include "editor/RichEdit.h"

void WindowTest::SetUp()
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), dir.path("default.ico"));
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir.path("result.tpl"));
    form = std::make_unique<TForm1>();
    form->resize(900, 650);
    // An exposed window is needed for key presses and clicks to arrive. If this ASSERT fails, the
    // test body is not run.
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
}

void WindowTest::TearDown()
{
    // The window goes first, while the codes it may still use exist. The two globals outlive a
    // test, so they are emptied to keep one test's codes out of the next.
    form.reset();
    Tags.clear();
    TagIniFile.reset();
}

static QFileDialog *shownFileDialog()
{
    // Hidden dialogs are passed over, since a closed one may still exist as an object.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// As the user does it: focus the box, type, pick the type with the keyboard, click.
static void answer(QFileDialog *d, const DialogInput &input, DialogSeen &seen)
{
    seen.shown = true;
    if (!QTest::qWaitForWindowExposed(d))
        ADD_FAILURE() << "the dialog was not shown";
    seen.directory = d->directory().absolutePath();
    seen.title = d->windowTitle();
    // These are the object names inside Qt's own dialog. The system's native dialog has no such
    // children, so the pointers are checked before use.
    auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; types && i < types->count(); ++i)
        seen.types << types->itemText(i);
    if (auto *box = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        seen.offered = box->text();
    // An empty name means cancel. What the dialog offered has been noted by now, but chosenType
    // stays unset.
    if (input.name.isEmpty()) {
        d->reject();
        return;
    }
    // Home goes to the first entry, so type counts from 0: a 2 presses Down twice. A negative type
    // leaves the dialog's own choice.
    if (types && input.type >= 0) {
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Home);
        for (int i = 0; i < input.type; ++i)
            QTest::keyClick(types, Qt::Key_Down);
    }
    if (types)
        seen.chosenType = types->currentText();
    auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!name || !buttons) {
        ADD_FAILURE() << "not Qt's own file dialog";
        d->reject();
        return;
    }
    // This way confirms by Return while the list of completions is open. If that closes the
    // dialog, the click loop below does not run at all.
    if (input.pressReturn) {
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, input.name);
        QCompleter *completer = name->completer();
        if (!completer || !QTest::qWaitFor([&] { return completer->popup()->isVisible(); }, 60'000))
            ADD_FAILURE() << "typing opened no list of completions";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : name, Qt::Key_Return);
    }
    QPushButton *accept = buttons->button(QDialogButtonBox::Open);
    if (!accept)
        accept = buttons->button(QDialogButtonBox::Save);
    // The dialog reads its folder meanwhile: the list of completions that typing
    // opens may come late and take a click for itself, and the box may lose what
    // was typed. The user then types and clicks again.
    for (int i = 0; i < 5 && d->isVisible(); ++i) {
        if (i > 0)
            QTest::qWait(30);
        if (name->text() != input.name) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, input.name);
        }
        // An open list would swallow the click meant for the button, so it is closed first.
        if (QCompleter *completer = name->completer(); completer && completer->popup()->isVisible())
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        // The button waits until the dialog has found the typed files in its folder.
        (void)QTest::qWaitFor([&] { return accept->isEnabled(); }, 30'000);
        QTest::mouseClick(accept, Qt::LeftButton);
    }
    // After five tries the dialog is rejected, as the command would otherwise never return and the
    // test would hang.
    if (d->isVisible()) {
        ADD_FAILURE() << "the dialog did not take " << input.name.toStdString() << " but "
                      << name->text().toStdString() << (accept->isEnabled() ? " enabled" : " disabled")
                      << (name->completer() && name->completer()->popup()->isVisible() ? " popup" : "");
        d->reject();
    }
}

DialogSeen WindowTest::throughDialog(const std::function<void()> &command, const DialogInput &input)
{
    // If no dialog came up, value(0) gives a default DialogSeen instead of failing on an empty
    // list.
    return throughDialogs(command, {input}).value(0);
}

QList<DialogSeen> WindowTest::throughDialogs(const std::function<void()> &command, const QList<DialogInput> &inputs,
                                            QStringList *messages)
{
    QList<DialogSeen> seen;
    QTimer poll;
    poll.setInterval(10);
    // Message boxes are dealt with before file dialogs, because one may stand on top of a dialog
    // that is still visible.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (messages)
                *messages << box->text();
            // Yes is clicked only if sayYes is set and agrees to this text; otherwise Ok, or
            // reject where there is no Ok.
            if (QAbstractButton *yes = box->button(QMessageBox::Yes); yes && sayYes && sayYes(box->text()))
                yes->click();
            else
                box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
            return;
        }
        // Answering closes the dialog: one still shown is the next question.
        QFileDialog *d = shownFileDialog();
        if (!d)
            return;
        seen.append(DialogSeen());
        // The first dialog gets the first input, the second the next; any beyond the list gets a
        // default DialogInput.
        answer(d, inputs.value(seen.size() - 1), seen.back());
    });
    poll.start();
    command();
    return seen;
}

QString WindowTest::longDocument(int copies, const QString &name)
{
    QByteArray one = ReadBytes(QStringLiteral(VELMORA_SOURCE_DIR "/res/sample/interview.txt"));
    // The mark is taken off before repeating and written once in front, or every copy would bring
    // one into the middle of the text.
    if (one.startsWith("\xEF\xBB\xBF"))
        one.remove(0, 3);
    WriteBytes(dir.path(name), "\xEF\xBB\xBF" + one.repeated(copies));
    return dir.path(name);
}

QString WindowTest::sampleCodeList()
{
    const QString path = dir.path("codelist.ini");
    // QFile::copy does not overwrite, so a second call in the same test returns the file as it is
    // by then.
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/sample/codelist.ini"), path);
    return path;
}

void WindowTest::wheel(int notches)
{
    QWidget *view = editor()->viewport();
    const QPoint at = view->rect().center();
    for (int i = 0; i < std::abs(notches); ++i) {
        // A positive count scrolls down, which Qt expresses as a negative angle; 120 is one notch
        // of an ordinary wheel.
        QWheelEvent e(at, view->mapToGlobal(at), QPoint(), QPoint(0, notches > 0 ? -120 : 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &e);
        QApplication::processEvents();
    }
}

QImage WindowTest::paintedText()
{
    // Pending changes are handled first, so that the picture shows the current state.
    QApplication::processEvents();
    return editor()->viewport()->grab().toImage();
}

Opened::Opened()
{
    // From here on file addresses go to this object's open instead of a program on the desktop.
    // The destructor must undo this, or Qt would call an object that is gone.
    QDesktopServices::setUrlHandler("file", this, "open");
    SetReportViewerCheck([] { return true; });
}

Opened::~Opened()
{
    QDesktopServices::unsetUrlHandler("file");
    SetReportViewerCheck({});
}

QByteArray FileStart(const QString &path, int n) { return ReadBytes(path).left(n); }



void ClickChartArea(TChartsPane &pane, int row, int column)
{
    const TChart &chart = pane.Charts()[pane.Current()];
    for (const TChartArea &a : chart.Areas)
        if (a.Row == row && a.Column == column) {
            // Areas are in the chart's own measure, the view in pixels. A chart 400 wide shown at
            // 800 has scale 2, so a centre at 100 is clicked at 200.
            const QPointF scale(pane.View()->width() / chart.Size.width(), pane.View()->height() / chart.Size.height());
            const QPointF at(a.Rect.center().x() * scale.x(), a.Rect.center().y() * scale.y());
            QTest::mouseClick(pane.View(), Qt::LeftButton, {}, at.toPoint());
            return;
        }
    ADD_FAILURE() << "no area at " << row << "," << column;
}
