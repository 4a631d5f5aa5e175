// Speakers in the real window: the segments pane's speaker column and filter,
// Auto Code over the respondents' turns only, and the Speakers pane.
#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "WindowFixture.h"
#include "app/Dialogs.h"
#include "app/SegmentsPane.h"
#include "app/SpeakersPane.h"
#include "editor/RichEdit.h"

namespace {

// Finds the column by its title, so the tests do not depend on its place. Returns -1 when there is
// none, which a caller should rule out before trusting the speakers in shownRows.
int speakerColumn(TSegmentsModel &model)
{
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == "Speaker")
            return c;
    return -1;
}

// The rows the pane shows: segment text and speakers.
QStringList shownRows(TSegmentsModel &model)
{
    const int speaker = speakerColumn(model);
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r)
        rows << model.data(model.index(r, 1), Qt::DisplayRole).toString() + u'|' +
                    model.data(model.index(r, speaker), Qt::DisplayRole).toString();
    return rows;
}

} // namespace

TEST_F(WindowTest, SegmentsPaneFiltersBySpeaker)
{
    // Works on copies in the test's own directory, so the shared data files stay as they are.
    WriteBytes(dir.path("group.txt"), ReadBytes(DataPath("speakers/focusgroup-coded.txt")));
    WriteBytes(dir.path("codes.ini"), ReadBytes(DataPath("speakers/codes.ini")));
    form->OpenFiles({dir.path("group.txt"), dir.path("codes.ini")});
    TSegmentsPane &pane = form->SegmentsPane();
    pane.show();
    // Brings the rows up to date now instead of waiting for the follow delay.
    pane.Refresh();
    TSegmentsModel &model = *pane.Model();
    ASSERT_GE(speakerColumn(model), 0);
    auto *button = pane.findChild<QToolButton *>("btnSpeakers");
    ASSERT_TRUE(button && button->isVisibleTo(&pane));
    // The user ticks Toom in the button's menu: the segment that runs from Tom's
    // turn into Toom's shows, with both speakers.
    emit button->menu()->aboutToShow();
    // The menu is not really opened, so the signal above is emitted by hand; the actions are
    // looked up after it, in case they are filled in at that moment.
    QAction *toom = nullptr;
    for (QAction *a : button->menu()->actions())
        if (a->text() == "Toom")
            toom = a;
    ASSERT_TRUE(toom);
    toom->setChecked(true);
    // One matching speaker is enough: the segment also belongs to Tom, who is not ticked.
    EXPECT_EQ(shownRows(model), QStringList{"warehouse. The foreman said: work harder.  Toom: Then an office|Tom, Toom"});
    // Renaming the label in the editor follows after the pause: Toom speaks no more.
    TRichEdit &editor = form->Editor();
    const int at = int(editor.Text().indexOf("Toom:"));
    editor.setFocus();
    // Selects the first "o" of "Toom:", so that Delete leaves "Tom:".
    editor.Select(at + 1, 1);
    QTest::keyClick(&editor, Qt::Key_Delete);
    pane.Refresh();
    // The filter still asks for Toom, and the segment now belongs to Tom alone, so no row is left.
    EXPECT_TRUE(shownRows(model).isEmpty());
    pane.SetSpeakerFilter({"Li"});
    // The new filter replaces the ticked one instead of adding to it.
    EXPECT_EQ(shownRows(model), QStringList{"同事|Li"});
}

TEST_F(WindowTest, AutoCodeForSpeakersCodesOnlyTheRespondents)
{
    WriteBytes(dir.path("group.txt"), ReadBytes(DataPath("speakers/focusgroup.txt")));
    WriteBytes(dir.path("codes.ini"), ReadBytes(DataPath("speakers/codes.ini")));
    form->OpenFiles({dir.path("group.txt"), dir.path("codes.ini")});
    QStringList offered;
    TDialogScript script;
    // Stands in for the speaker dialog: it records the names offered and edits the choice in
    // place, and returning true accepts it. The choice arrives filled in, so taking two names out
    // leaves the rest chosen.
    script.speakers = [&](const QStringList &speakers, QStringList &chosen) {
        offered = speakers;
        chosen.removeAll("Interviewer");
        chosen.removeAll("e.g.");
        return true;
    };
    SetDialogScript(&script);
    // Destroyed before the script, being declared after it, and also when an assertion returns
    // early; otherwise the program would keep a pointer to a dead local.
    struct Restore {
        ~Restore() { SetDialogScript(nullptr); }
    } restore;
    auto *command = form->findChild<QAction *>("actAutoCodeSpeakers");
    ASSERT_TRUE(command && command->isEnabled());
    command->trigger();
    EXPECT_EQ(offered, (QStringList{"Interviewer", "Maria", "Tom", "Toom", "e.g.", "R1", "Li", "Ana"}));
    // Built from the uncoded document, so a tag put anywhere else, such as in the interviewer's
    // turns, makes the comparison fail. The words before each match keep the replacement to the
    // intended place.
    QString expected = EditorTextOf("speakers/focusgroup.txt");
    expected.replace("A bakery", "A <pl>bakery</pl>")
        .replace("A warehouse", "A <pl>warehouse</pl>")
        .replace("said: work", "said: <job>work</job>")
        .replace("an office", "an <pl>office</pl>")
        .replace("before university", "before <pl>university</pl>");
    EXPECT_EQ(form->Editor().Text(), expected);
    // One step to undo, as Auto Code.
    form->Editor().Undo();
    EXPECT_EQ(form->Editor().Text(), EditorTextOf("speakers/focusgroup.txt"));
}

namespace {

// The rows of the Speakers pane: speaker|turns|characters|note.
QStringList speakerRows(TSpeakersPane &pane)
{
    QStringList rows;
    QTreeWidget *list = pane.List();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = list->topLevelItem(i);
        rows << QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}.join(u'|');
    }
    return rows;
}

// Clicks the row as a user would, so selection follows the list's own rules for modifiers. The
// name must match exactly one row, case included, since "Interviewer" and "interviewer" are
// separate labels. A failed assertion leaves just this helper, and the test goes on.
void clickSpeaker(TSpeakersPane &pane, const QString &name, Qt::KeyboardModifiers modifiers = {})
{
    QTreeWidget *list = pane.List();
    const QList<QTreeWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << name.toStdString();
    // An item without a visible rectangle has no meaningful centre to click.
    ASSERT_FALSE(list->visualItemRect(found[0]).isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(found[0]).center());
}

} // namespace

TEST_F(WindowTest, SpeakersPaneFlagsLabelsAndMergesThemInOneUndoStep)
{
    WriteBytes(dir.path("alike.txt"), ReadBytes(DataPath("speakers/alike.txt")));
    WriteBytes(dir.path("codes.ini"), ReadBytes(DataPath("speakers/codes.ini")));
    form->OpenFiles({dir.path("alike.txt"), dir.path("codes.ini")});
    auto *toggle = form->findChild<QAction *>("actSpeakers");
    ASSERT_TRUE(toggle);
    toggle->trigger();
    TSpeakersPane &pane = form->SpeakersPane();
    ASSERT_TRUE(pane.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.List()));
    QCoreApplication::processEvents(); // the dock laid out
    // The notes pair labels that differ by case, by a space or by one letter. A row carries one
    // note: R1 is used once, like Ana, but shows its likeness to "R 1" instead.
    const QStringList before{
        "Interviewer|1|6|like \"interviewer\"",
        "Tom|1|12|like \"Toom\"",
        "R1|1|4|like \"R 1\"",
        "Toom|2|22|like \"Tom\"",
        "R 1|1|3|like \"R1\"",
        "e.g.|1|5|likely not a speaker: looks like \"e.g\"",
        "interviewer|1|7|like \"Interviewer\"",
        "Ana|1|4|likely not a speaker: used once",
    };
    EXPECT_EQ(speakerRows(pane), before);

    // The user selects Tom and Toom, presses Merge… and names the speaker Tom.
    clickSpeaker(pane, "Tom");
    // Control adds Toom to the selection; a plain click would replace Tom.
    clickSpeaker(pane, "Toom", Qt::ControlModifier);
    EXPECT_EQ(pane.SelectedSpeakers(), (QStringList{"Tom", "Toom"}));
    QString offered;
    QTimer answer;
    // The input dialog is modal and runs its own event loop inside the click on the button, so the
    // test cannot answer it in sequence. The timer keeps firing in that loop, looks for the dialog
    // every 10 ms and stops once it has found it.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            answer.stop();
            // Read before the text is overwritten, to keep the name the dialog proposed.
            offered = ask->textValue();
            ask->setTextValue("Tom");
            ask->accept();
        }
    });
    // Must start before the click below, which does not return until the dialog is closed.
    answer.start(10);
    QString preview;
    TDialogScript script;
    // Answers the confirmation that follows the input dialog and keeps its text for the check
    // below.
    script.confirm = [&](const QString &text) {
        preview = text;
        return TAnswer::Yes;
    };
    SetDialogScript(&script);
    struct Restore {
        ~Restore() { SetDialogScript(nullptr); }
    } restore;
    auto *merge = pane.findChild<QPushButton *>("btnMergeSpeakers");
    ASSERT_TRUE(merge && merge->isEnabled());
    QTest::mouseClick(merge, Qt::LeftButton);
    EXPECT_EQ(offered, "Toom"); // the label used most
    // Counts the two turns to be rewritten; the turn already labelled Tom is left out.
    EXPECT_EQ(preview, "2 labels become \"Tom\":\nline 4: Toom \u2192 Tom\nline 6: Toom \u2192 Tom\n\nRewrite them?");
    QString merged = EditorTextOf("speakers/alike.txt");
    // The colon keeps the replacement to labels, leaving a mention of the name within a turn
    // alone.
    merged.replace("Toom:", "Tom:");
    EXPECT_EQ(form->Editor().Text(), merged);
    // The merged row adds up the two before it: 1 + 2 turns and 12 + 22 characters. Its note is
    // empty because the label it resembled is gone.
    EXPECT_EQ(speakerRows(pane).mid(0, 3), (QStringList{"Interviewer|1|6|like \"interviewer\"", "Tom|3|34|",
                                                          "R1|1|4|like \"R 1\""}));
    // One step undoes the merge, and the pane shows it at once.
    form->Editor().Undo();
    EXPECT_EQ(form->Editor().Text(), EditorTextOf("speakers/alike.txt"));
    EXPECT_EQ(speakerRows(pane), before);

    // Typing follows once the pause is over (the test makes it none).
    pane.SetFollowDelay(0);
    TRichEdit &editor = form->Editor();
    form->activateWindow();
    // The editor gets the keyboard focus only in an active window, and dialogs have come and gone
    // since it was last used.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    editor.setFocus();
    // Leaves the colon unselected, so that typing over the name turns "Ana:" into "Tom:".
    editor.Select(int(editor.Text().indexOf("Ana:")), 3);
    QTest::keyClicks(&editor, "Tom");
    QCoreApplication::processEvents();
    // Ana's turn joins Tom's: 1 + 1 turns and 12 + 4 characters. The note is back because the undo
    // restored the Toom labels.
    EXPECT_EQ(speakerRows(pane).mid(1, 1), QStringList{"Tom|2|16|like \"Toom\""});
}
