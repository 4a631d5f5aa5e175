#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "app/Dialogs.h"
#include "app/CodeListEditor.h"
#include "app/CodePicker.h"
#include "app/TagToolBar.h"
#include "app/TagViews.h"

namespace {

const QByteArray Hand = "; my codes\n\n[Family]\nbegin=<f>\nend=</f>\nmine=kept\n\n[Aunt]\nbegin=<a>\nend=</a>\n\n"
                        "[Work]\nbegin=<w>\nend=</w>\n";

class CodeListEditorTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        WriteBytes(dir.path("doc.txt"), "one two one three");
        WriteBytes(dir.path("codes.ini"), Hand);
        form->OpenDocumentFile(dir.path("doc.txt"));
        form->LoadCodeListFile(dir.path("codes.ini"));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    TCodeListEditor *openEditor()
    {
        form->Editor().setFocus();
        QTest::keyClick(form.get(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        TCodeListEditor *e = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            e = form->findChild<TCodeListEditor *>(QStringLiteral("CodeListEditor"));
            return e && e->isVisible();
        }));
        if (e) {
            e->SetCountDelay(0);
            e->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(e));
            e->Tree()->setFocus();
        }
        return e;
    }

    void choose(TCodeListEditor *e, const char *name)
    {
        const QList<QTreeWidgetItem *> found = e->Tree()->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name;
        e->Tree()->setCurrentItem(found[0]);
    }
};

// "Name<Parent" of every code, in the order the tree shows them.
std::string Shown(const QTreeWidget *tree)
{
    QStringList out;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        out << QString(depth, '.') + item->text(0);
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return out.join(' ').toStdString();
}

} // namespace

// A tree built by keyboard in the editor, saved: the file keeps the hand-written
// lines, and the panel, the picker and the context menu show the tree at once,
// while the document keeps its coding and its undo history.
TEST_F(CodeListEditorTest, TreeBuiltByKeyboardReachesTheWindow)
{
    TRichEdit &text = form->Editor();
    text.Select(0, 3);
    QTest::mouseClick(Child<TTagToolBar>(*form, "tbrTag")->Buttons().value(2), Qt::LeftButton);
    ASSERT_EQ(text.Text(), "<w>one</w> two one three\r\n");

    TCodeListEditor *e = openEditor();
    ASSERT_TRUE(e);
    choose(e, "Aunt");
    QTest::keyClick(e->Tree(), Qt::Key_Right, Qt::AltModifier); // under Family
    QTest::mouseClick(e->findChild<QPushButton *>(QStringLiteral("addCode")), Qt::LeftButton);
    auto *name = e->findChild<QLineEdit *>(QStringLiteral("name"));
    QTest::keyClicks(name, "Niece");
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClick(e->Tree(), Qt::Key_Right, Qt::AltModifier); // under Aunt
    choose(e, "Work");
    QTest::keyClick(e->Tree(), Qt::Key_Up, Qt::AltModifier);    // before Family
    EXPECT_EQ(Shown(e->Tree()), "Work Family .Aunt ..Niece");

    // The pattern's matches in the open document, and its first error.
    auto *pattern = e->findChild<QLineEdit *>(QStringLiteral("regExpr"));
    auto *count = e->findChild<QLabel *>(QStringLiteral("patternCount"));
    QTest::keyClicks(pattern, "one");
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == "2 matches in the document"; })) << count->text().toStdString();
    QTest::keyClicks(pattern, "(");
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text().startsWith("Pattern error: "); })) << count->text().toStdString();
    QTest::keyClick(pattern, Qt::Key_Backspace);

    QTest::mouseClick(e->findChild<QPushButton *>(QStringLiteral("colourButton")), Qt::LeftButton);
    auto *colors = e->findChild<QColorDialog *>(QStringLiteral("colourDialog"));
    ASSERT_TRUE(colors);
    colors->setCurrentColor(QColor(0x12, 0xab, 0xef));
    colors->accept();
    e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Tags.size() == 4; }));

    EXPECT_EQ(ReadBytes(dir.path("codes.ini")).toStdString(),
              "; my codes\n\n[Work]\nbegin=<w>\nend=</w>\nregExpr=one\ncolor=12ABEF\n\n[Family]\nbegin=<f>\nend=</f>\n"
              "mine=kept\n\n[Aunt]\nbegin=<a>\nend=</a>\nparent=Family\n\n[Niece]\nbegin=<niece>\nend=</niece>\n"
              "parent=Aunt\n");
    EXPECT_EQ(Tags[3].Parent, "Aunt");

    // The panel: Work, then Family with Aunt and Niece after it, in one group.
    const TTagToolBar *bar = Child<TTagToolBar>(*form, "tbrTag");
    EXPECT_EQ(bar->ShownOrder(), (QList<int>{0, 1, 2, 3}));
    EXPECT_LT(bar->Buttons()[1]->x(), bar->Buttons()[2]->x());
    // The context menu: Family's submenu holds Family itself, then Aunt's submenu.
    const QList<QAction *> top = Child<QMenu>(*form, "PopMenu")->actions();
    ASSERT_GE(top.size(), 2);
    ASSERT_TRUE(top[1]->menu());
    const QList<QAction *> family = top[1]->menu()->actions();
    ASSERT_GE(family.size(), 3);
    EXPECT_EQ(TagMenuIndex(family[0]), 1);
    ASSERT_TRUE(family[2]->menu());
    EXPECT_EQ(TagMenuIndex(family[2]->menu()->actions().value(0)), 2);
    EXPECT_EQ(TagMenuIndex(family[2]->menu()->actions().value(2)), 3);
    // The picker: a match keeps its parents in sight, the match itself chosen.
    auto *picker = form->findChild<TCodePicker *>(QStringLiteral("picker"));
    picker->SetFilter(QStringLiteral("niece"));
    QStringList shown;
    for (int r = 0; r < picker->List()->count(); ++r)
        if (!picker->List()->item(r)->isHidden())
            shown << picker->List()->item(r)->text().trimmed();
    EXPECT_EQ(shown.join('|').toStdString(), "Family|Aunt|Niece");
    EXPECT_EQ(picker->CurrentCode(), 3);

    // Coding and undo go on in the document as before.
    EXPECT_EQ(text.Text(), "<w>one</w> two one three\r\n");
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text.Text(), "one two one three\r\n");
}

// Deleting a code with codes under it moves them up to its parent.
// New tags for a code whose segments the open document holds: those segments keep
// the old tags, so Save asks first; No leaves the file and the editor open.
TEST_F(CodeListEditorTest, NewTagsForCodedSegmentsAreAskedFirst)
{
    form->Editor().Select(0, 3);
    QTest::mouseClick(Child<TTagToolBar>(*form, "tbrTag")->Buttons().value(2), Qt::LeftButton);
    ASSERT_EQ(form->Editor().Text(), "<w>one</w> two one three\r\n");
    QStringList asked;
    TAnswer answer = TAnswer::No;
    TDialogScript script;
    script.confirm = [&](const QString &text) {
        asked << text;
        return answer;
    };
    SetDialogScript(&script);
    struct Restore {
        ~Restore() { SetDialogScript(nullptr); }
    } restore;

    TCodeListEditor *e = openEditor();
    ASSERT_TRUE(e);
    choose(e, "Work");
    auto *begin = e->findChild<QLineEdit *>(QStringLiteral("begin"));
    begin->selectAll();
    QTest::keyClicks(begin, "<job>");
    auto *save = e->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
    save->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("1 of \"Work\" (<w>…</w>)")) << asked[0].toStdString();
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(ReadBytes(dir.path("codes.ini")), Hand);
    answer = TAnswer::Yes;
    save->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadBytes(dir.path("codes.ini")).contains("begin=<job>"); }));
}

TEST_F(CodeListEditorTest, DeletingAParentKeepsItsChildren)
{
    TCodeListEditor *e = openEditor();
    ASSERT_TRUE(e);
    choose(e, "Aunt");
    QTest::keyClick(e->Tree(), Qt::Key_Right, Qt::AltModifier);
    choose(e, "Work");
    QTest::keyClick(e->Tree(), Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(e->Tree(), Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(Shown(e->Tree()), "Family .Aunt ..Work");
    choose(e, "Aunt");
    QTest::keyClick(e->Tree(), Qt::Key_Delete);
    EXPECT_EQ(Shown(e->Tree()), "Family .Work");
    choose(e, "Work");
    QTest::keyClick(e->Tree(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Shown(e->Tree()), "Family Work");
    EXPECT_EQ(e->File().Bytes().toStdString(), "; my codes\n\n[Family]\nbegin=<f>\nend=</f>\nmine=kept\n\n"
                                                "[Work]\nbegin=<w>\nend=</w>\n");
    e->reject();
}

