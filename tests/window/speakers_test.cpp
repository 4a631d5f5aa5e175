// Speakers in the real window: the segments pane's speaker column and filter, and
// Auto Code over the respondents' turns only.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include "WindowFixture.h"
#include "app/Dialogs.h"
#include "app/SegmentsPane.h"
#include "editor/RichEdit.h"

namespace {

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
    WriteBytes(dir.path("group.txt"), ReadBytes(DataPath("speakers/focusgroup-coded.txt")));
    WriteBytes(dir.path("codes.ini"), ReadBytes(DataPath("speakers/codes.ini")));
    form->OpenFiles({dir.path("group.txt"), dir.path("codes.ini")});
    TSegmentsPane &pane = form->SegmentsPane();
    pane.show();
    pane.Refresh();
    TSegmentsModel &model = *pane.Model();
    ASSERT_GE(speakerColumn(model), 0);
    auto *button = pane.findChild<QToolButton *>("btnSpeakers");
    ASSERT_TRUE(button && button->isVisibleTo(&pane));
    // The user ticks Toom in the button's menu: the segment that runs from Tom's
    // turn into Toom's shows, with both speakers.
    emit button->menu()->aboutToShow();
    QAction *toom = nullptr;
    for (QAction *a : button->menu()->actions())
        if (a->text() == "Toom")
            toom = a;
    ASSERT_TRUE(toom);
    toom->setChecked(true);
    EXPECT_EQ(shownRows(model), QStringList{"warehouse. The foreman said: work harder.  Toom: Then an office|Tom, Toom"});
    // Renaming the label in the editor follows after the pause: Toom speaks no more.
    TRichEdit &editor = form->Editor();
    const int at = int(editor.Text().indexOf("Toom:"));
    editor.setFocus();
    editor.Select(at + 1, 1);
    QTest::keyClick(&editor, Qt::Key_Delete);
    pane.Refresh();
    EXPECT_TRUE(shownRows(model).isEmpty());
    pane.SetSpeakerFilter({"Li"});
    EXPECT_EQ(shownRows(model), QStringList{"同事|Li"});
}

TEST_F(WindowTest, AutoCodeForSpeakersCodesOnlyTheRespondents)
{
    WriteBytes(dir.path("group.txt"), ReadBytes(DataPath("speakers/focusgroup.txt")));
    WriteBytes(dir.path("codes.ini"), ReadBytes(DataPath("speakers/codes.ini")));
    form->OpenFiles({dir.path("group.txt"), dir.path("codes.ini")});
    QStringList offered;
    TDialogScript script;
    script.speakers = [&](const QStringList &speakers, QStringList &chosen) {
        offered = speakers;
        chosen.removeAll("Interviewer");
        chosen.removeAll("e.g.");
        return true;
    };
    SetDialogScript(&script);
    struct Restore {
        ~Restore() { SetDialogScript(nullptr); }
    } restore;
    auto *command = form->findChild<QAction *>("actAutoCodeSpeakers");
    ASSERT_TRUE(command && command->isEnabled());
    command->trigger();
    EXPECT_EQ(offered, (QStringList{"Interviewer", "Maria", "Tom", "Toom", "e.g.", "R1", "Li", "Ana"}));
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
