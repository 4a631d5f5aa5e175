// An exchange command through the real save dialog and message box.
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

#include "Child.h"
#include "WindowFixture.h"
#include "exchange/Project.h"

namespace {

// Export Codebook with a document and two codes loaded, the user typing "book".
class ExportCodebook : public WindowTest {
protected:
    QList<DialogSeen> exportAsBook(QStringList &messages)
    {
        WriteBytes(dir.path("codes.ini"), "[Praise]\nbegin=<prs>\nend=</prs>\ncolor=2E8B57\n[家庭]\nbegin=<jt>\nend=</jt>\n");
        WriteBytes(dir.path("a.txt"), "<prs>text</prs>");
        form->OpenDocumentFile(dir.path("a.txt"));
        form->LoadCodeListFile(dir.path("codes.ini"));
        return throughDialogs([&] { Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>("actExportCodebook")->trigger(); },
                              {{QStringLiteral("book")}}, &messages);
    }
};

} // namespace

TEST_F(ExportCodebook, ThroughTheRealSaveDialog)
{
    // The user types a name without its extension, then closes the message.
    QStringList messages;
    const QList<DialogSeen> seen = exportAsBook(messages);

    ASSERT_EQ(seen.size(), 1);
    // A name alone: the dialog starts in the document's folder.
    EXPECT_EQ(seen[0].directory + '/', dir.path());
    EXPECT_EQ(messages, QStringList{"Wrote the codebook \"" + dir.path("book.qdc") + "\" with 2 codes."});
    const QList<TExchangeCode> codes = ReadCodebookFile(dir.path("book.qdc"));
    ASSERT_EQ(codes.size(), 2);
    EXPECT_EQ(codes[1].Name, QString::fromUtf8("家庭"));
    EXPECT_TRUE(form->isEnabled());
}

// A name that would replace a file asks first; closing the question shows the
// dialog again, and cancelling it leaves the file as it was.
TEST_F(ExportCodebook, AsksBeforeReplacing)
{
    WriteBytes(dir.path("book.qdc"), "mine");
    QStringList messages;
    const QList<DialogSeen> seen = exportAsBook(messages);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_EQ(messages, QStringList{"\"" + dir.path("book.qdc") + "\" already exists.\nDo you want to replace it?"});
    EXPECT_EQ(ReadBytes(dir.path("book.qdc")), "mine");
    EXPECT_TRUE(form->isEnabled());
}
