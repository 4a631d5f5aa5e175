/*
 * Drives one real window with synthesized key, drag and drop events, and answers its modal box
 * from a timer. Typing marks the document unsaved, the drop carries a second file's URL, and the
 * replacement is looked for only once the event loop runs again. The timer clicks No, after which
 * the document panel should name the dropped file. Tags and TagIniFile outlive the window, so the
 * test empties them at the end.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Unit1.h"
#include "app/WindowState.h"
#include "codelist/TagInfo.h"
#include "editor/RichEdit.h"

// A file dropped on the editor of the real window while the document has unsaved
// changes: the real "Save the file?" box comes up after the drop is over, and No
// opens the dropped file.
TEST(Window, DropAsksBeforeReplacingUnsavedWork)
{
    ScratchDir dir;
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), dir.path("default.ico"));
    WriteBytes(dir.path("doc.txt"), "first document\r\n");
    WriteBytes(dir.path("other.txt"), "dropped document\r\n");
    WriteBytes(dir.path("codes.ini"), "[Praise]\nabbr=PRS\nbegin=<p>\nend=</p>\ncolor=FF0000\n");
    {
        // This inner block destroys the window before the shared code list is cleared below, and
        // while the scratch folder still exists.
        TForm1 form;
        form.resize(900, 650);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.OpenFiles({dir.path("doc.txt"), dir.path("codes.ini")});
        ASSERT_EQ(form.State().CodeListName(), "codes.ini");
        form.Editor().setFocus();
        QTest::keyClicks(&form.Editor(), "typed ");
        ASSERT_TRUE(form.State().DocumentPanel().endsWith('*'));

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(dir.path("other.txt"))});
        data.setText(dir.path("other.txt"));
        // A scroll area receives drag and drop through its viewport, so the events go there and
        // not to the editor itself.
        QWidget *target = form.Editor().viewport();
        const QPointF at(20, 20);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        ASSERT_TRUE(drop.isAccepted());
        // Nothing happens inside the drop itself.
        EXPECT_TRUE(form.State().DocumentPanel().endsWith('*'));

        QString asked;
        bool answered = false;
        QTimer poll;
        // A modal box can hold control in an event loop of its own; a timer still fires there, so
        // the answer has to come from one.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The box can still be the active one at a later tick; the flag keeps it to a single
            // click.
            if (!box || answered)
                return;
            answered = true;
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        poll.start(20);
        (void)QTest::qWaitFor([&] { return form.State().DocumentPanel() == dir.path("other.txt"); }, 60'000);
        // The wait's result is dropped because these checks say more: with no box seen, asked is
        // still empty and fails here.
        EXPECT_EQ(asked, "Save the file?");
        EXPECT_EQ(form.State().DocumentPanel(), dir.path("other.txt"));
        EXPECT_EQ(form.Editor().Text(), "dropped document\r\n");
    }
    Tags.clear();
    TagIniFile.reset();
}
