// An exchange command through the real save dialog and message box.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/Unit1.h"
#include "exchange/Project.h"

TEST(WindowExchange, ExportCodebookThroughTheRealSaveDialog)
{
    ScratchDir dir;
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), dir.path("default.ico"));
    WriteBytes(dir.path("codes.ini"), "[Praise]\nbegin=<prs>\nend=</prs>\ncolor=2E8B57\n[家庭]\nbegin=<jt>\nend=</jt>\n");
    WriteBytes(dir.path("a.txt"), "<prs>text</prs>");
    TForm1 form;
    form.resize(900, 650);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.OpenDocumentFile(dir.path("a.txt"));
    form.LoadCodeListFile(dir.path("codes.ini"));

    // The user types a name without its extension, then closes the message.
    QString dialogDir, shownMessage;
    QTimer user;
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QFileDialog *>(w); d && dialogDir.isEmpty()) {
            dialogDir = d->directory().absolutePath();
            auto *edit = d->findChild<QLineEdit *>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            // A name alone: the dialog starts in the document's folder.
            QTest::keyClicks(edit, "book");
            QTest::keyClick(edit, Qt::Key_Return);
        } else if (auto *box = qobject_cast<QMessageBox *>(w)) {
            shownMessage = box->text();
            box->accept();
        }
    });
    user.start();
    form.mnuStudy->findChild<QAction *>("actExportCodebook")->trigger();
    user.stop();

    EXPECT_EQ(dialogDir + '/', dir.path());
    EXPECT_EQ(shownMessage, "Wrote the codebook \"" + dir.path("book.qdc") + "\" with 2 codes.");
    const QList<TExchangeCode> codes = ReadCodebookFile(dir.path("book.qdc"));
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes[1].Name, QString::fromUtf8("家庭"));
    EXPECT_TRUE(form.isEnabled());
}
