#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "editor/Backup.h"
#include "editor/DocumentFiles.h"
#include "app/Unit1.h"
#include "app/WindowState.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"

// A backup tick of a long document on the real window: the window goes on taking
// keystrokes while the backup is taken, and what was typed is in the backup.
TEST(Window, TypingGoesOnDuringABackup)
{
    ScratchDir dir;
    TForm1 form;
    form.resize(900, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    TRichEdit *ed = &form.Editor();
    ed->setEnabled(true);
    ed->SetText(QString::fromUtf8("访谈 a short line of the interview\r\n").repeated(100'000));
    ed->setFocus();
    form.State().SetDocumentPath(dir.path("doc.txt"));

    // The shortest slices: the snapshot takes many, however fast the machine.
    TBackup::SetSliceBudget(0);
    struct Restore {
        ~Restore() { TBackup::SetSliceBudget(6); }
    } restore;
    int typedWhileBusy = 0;
    QTimer typist;
    // A few keystrokes, as a user types them, between the snapshot's slices.
    typist.setInterval(0);
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (!form.Backup().TakingSnapshot() || typedWhileBusy == 5)
            return;
        QTest::keyClick(ed, Qt::Key_X);
        ++typedWhileBusy;
    });
    bool finished = false;
    QObject::connect(&form.Backup(), &TBackup::Finished, [&](bool ok) { finished = ok; });
    form.Timer1Timer();
    EXPECT_EQ(form.State().StateWord(), "backup");
    typist.start();
    while (!finished && form.Backup().Busy())
        QTest::qWait(10);
    typist.stop();
    ASSERT_TRUE(finished);
    EXPECT_GT(typedWhileBusy, 0);
    // Typing said "Unsaved" meanwhile; the finished backup leaves that word alone.
    EXPECT_EQ(form.State().StateWord(), "Unsaved");
    ASSERT_TRUE(SaveDocument(*ed, dir.path("saved.rtf"), stRichText));
    EXPECT_EQ(ReadBytes(OutputFile("backup.tmp")), ReadBytes(dir.path("saved.rtf")));
    form.State().SetCodeListName(QString()); // no close prompt
}
