// Find next on the real window: each request continues after the selection.
#include "FormFixture.h"
#include "app/FindDialog.h"

namespace {
const char *codeList = "[A]\nbegin=<a>\nend=</a>\n";
}

TEST_F(FormTest, FindStepsFromMatchToMatchAndStopsAtTheEnd)
{
    open(writeFile("a.txt", "cat\r\nconcat cat"));
    loadCodes(codeList);
    TRichEdit *e = &form->Editor();
    form->btnSearchClick();
    EXPECT_TRUE(form->FindDialog().isVisible());
    form->FindDialog().SetFindText("cat");
    // A caret alone: the search starts at the beginning, not at the caret.
    e->Select(8, 0);
    form->FindDialog1Find();
    EXPECT_EQ(e->SelStart(), 0);
    EXPECT_EQ(e->SelLength(), 3);
    // Whole word (the initial setting) skips the "cat" inside "concat".
    form->FindDialog1Find();
    EXPECT_EQ(e->SelStart(), 12);
    EXPECT_EQ(e->SelText(), "cat");
    // After the last match nothing changes.
    form->FindDialog1Find();
    EXPECT_EQ(e->SelStart(), 12);
    EXPECT_EQ(e->SelLength(), 3);
    // Without whole word the inner one is found; a hand-made selection is skipped.
    form->FindDialog().SetWholeWord(false);
    e->Select(0, 6);
    form->FindDialog1Find();
    EXPECT_EQ(e->SelStart(), 8);
    EXPECT_EQ(e->SelLength(), 3);
}

TEST_F(FormTest, FindSelectsExactlyTheChineseMatchAndHonoursCase)
{
    open(writeFile("a.txt", QString::fromUtf8("第一行\r\n我们的工作很好 Cat cat").toUtf8()));
    loadCodes(codeList);
    TRichEdit *e = &form->Editor();
    form->FindDialog().SetFindText(QString::fromUtf8("工作"));
    form->FindDialog1Find();
    EXPECT_EQ(e->SelText(), QString::fromUtf8("工作"));
    EXPECT_EQ(e->SelStart(), 8);
    form->FindDialog().SetFindText("cat");
    form->FindDialog().SetMatchCase(true);
    e->Select(0, 0);
    form->FindDialog1Find();
    EXPECT_EQ(e->SelStart(), 17);
}

TEST_F(FormTest, SearchPlacesTheDialogBesideTheEditor)
{
    open(writeFile("a.txt", "x"));
    loadCodes(codeList);
    form->btnSearchClick();
    const QPoint expected = form->mapToGlobal(form->Editor().mapTo(form.get(), QPoint(0, 0)) + QPoint(100, 100));
    EXPECT_EQ(form->FindDialog().pos(), expected);
}
