// Code queries and text search through the real window: the results land in the
// segments pane, and a row jumps back to its place, in another document too.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "app/Dialogs.h"
#include "app/SegmentsPane.h"
#include "editor/EditorMemos.h"
#include "editor/RichEdit.h"
#include "study/StudyFile.h"
#include "platform/Memos.h"

namespace {

// Drives the query and search dialogs over two small coded documents and checks what reaches the
// segments pane, the editor and the files on disk. SetUp writes the documents and the code list,
// then opens one.txt and the codes by way of the file dialogs. A test brings up its dialog with
// open, takes two.txt into the scope with chooseBoth where it needs it, and runs by mouse click.
// It then reads the pane with cell or jumps from a row with activate. The exact texts and row
// counts in the tests follow from the documents written here, so changing one changes the other.
class QueryWindow : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // In the first line Work lies inside Anger; in the second the two cross, Work covering
        // "five six" and Anger "six seven". Their overlaps are therefore "two" and "six".
        WriteBytes(dir.path("one.txt"), "<A>one <B>two</B> three</A> four.\r\nSo <B>five <A>six</B> seven</A>.\r\n");
        // "there" carries both codes, while "more" has Work alone and so must not turn up for
        // Anger AND Work.
        WriteBytes(dir.path("two.txt"), "Here <A>and <B>there</B></A> and\r\n<B>more</B>.\r\n");
        WriteBytes(dir.path("codes.ini"), "[Anger]\nbegin=<A>\nend=</A>\n[Work]\nbegin=<B>\nend=</B>\n");
        throughDialog([&] { form->btnOpenClick(); }, {dir.path("one.txt")});
        throughDialog([&] { form->btnLoadTagClick(); }, {dir.path("codes.ini")});
        pane = form->findChild<TSegmentsPane *>();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use pane
        // without checking it.
        ASSERT_TRUE(pane);
    }

    // Triggers the action by object name and looks the dialog up among the form's children. It can
    // return null: ASSERT_TRUE needs a void function, so the check here is an EXPECT and the
    // caller has to stop the test itself.
    QDialog *open(const char *action, const char *dialog)
    {
        form->findChild<QAction *>(QLatin1String(action))->trigger();
        auto *d = form->findChild<QDialog *>(QLatin1String(dialog));
        EXPECT_TRUE(d && d->isVisible());
        return d;
    }
    // Both documents under Look in, through the real file dialog.
    void chooseBoth(QDialog &d)
    {
        auto *scope = Child<QComboBox>(d, "cmbScope");
        throughDialogs([&] {
            // Setting the index from code does not send activated, which Qt keeps for a choice by
            // the user, so the signal is emitted by hand. The quoted names, parted by a space,
            // pick two files at once.
            scope->setCurrentIndex(1);
            emit scope->activated(1);
        }, {{QStringLiteral("\"one.txt\" \"two.txt\"")}});
    }
    QString cell(int row, int column) const
    {
        return pane->Model()->index(row, column).data().toString();
    }
    // Activates a row with the keyboard, as the user does.
    void activate(int row)
    {
        QTreeView *view = pane->View();
        view->setFocus();
        // The index comes straight from the pane's model, so this works as long as the view shows
        // that model itself and not a proxy over it.
        view->setCurrentIndex(pane->Model()->index(row, 0));
        QTest::keyClick(view, Qt::Key_Return);
    }

    TSegmentsPane *pane = nullptr;
};

} // namespace

TEST_F(QueryWindow, QueryOverDocumentsLandsInThePaneAndJumpsBack)
{
    QDialog *d = open("actQuery", "dlgQuery");
    ASSERT_TRUE(d);
    chooseBoth(*d);
    // Typed in lower case on purpose: the label checked below gives the codes' names as the list
    // writes them, with the operator in capitals.
    Child<QLineEdit>(*d, "edtQuery")->setText("anger and work");
    QTest::mouseClick(Child<QPushButton>(*d, "btnRunQuery"), Qt::LeftButton);

    EXPECT_EQ(Child<QLabel>(*d, "lblQueryText")->text(), "Anger AND Work");
    ASSERT_EQ(pane->Model()->rowCount(), 3);
    EXPECT_TRUE(pane->Model()->SeveralDocuments());
    // Two overlaps from one.txt in text order, then the one from two.txt: 2 + 1 = 3 rows.
    const QStringList expected = {"two", "six", "there"};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(cell(row, TSegmentsModel::ColSegment), expected[row]) << row;
    EXPECT_EQ(cell(2, TSegmentsModel::ColDocument), "two.txt");
    EXPECT_TRUE(Child<QPlainTextEdit>(*d, "txtCounts")->toPlainText().startsWith("3 result(s) in 2 document(s)"));

    // Back to the place in the open document, then in the other one.
    activate(1);
    EXPECT_EQ(editor()->SelText(), "six");
    // Row 2 belongs to two.txt, which is not open yet, so the jump has to open it before it can
    // select.
    activate(2);
    EXPECT_EQ(form->State().DocumentPath(), dir.path("two.txt"));
    EXPECT_EQ(editor()->SelText(), "there");
}

TEST_F(QueryWindow, FaultyQueryIsToldInTheDialog)
{
    QDialog *d = open("actQuery", "dlgQuery");
    ASSERT_TRUE(d);
    Child<QLineEdit>(*d, "edtQuery")->setText("Anger NEAR Work");
    QTest::mouseClick(Child<QPushButton>(*d, "btnRunQuery"), Qt::LeftButton);
    EXPECT_TRUE(Child<QLabel>(*d, "lblProblem")->text().startsWith("Expected a distance"));
    // "Anger " takes positions 0 to 5 and "NEAR " 6 to 10, so 11 is the start of "Work", where the
    // distance was expected.
    EXPECT_EQ(Child<QLineEdit>(*d, "edtQuery")->cursorPosition(), 11);
}

TEST_F(QueryWindow, SearchOverDocumentsFindsAPhraseATagInterrupts)
{
    QDialog *d = open("actSearchDocuments", "dlgSearchDocuments");
    ASSERT_TRUE(d);
    chooseBoth(*d);
    Child<QLineEdit>(*d, "edtSearch")->setText("and there");
    QTest::mouseClick(Child<QPushButton>(*d, "btnSearchDocuments"), Qt::LeftButton);
    auto *hits = Child<QTreeWidget>(*d, "lstHits");
    // The second "and" of two.txt is followed by a line break and "more", so it is no hit.
    ASSERT_EQ(hits->topLevelItemCount(), 1);
    EXPECT_EQ(hits->topLevelItem(0)->text(2), "Here ");
    EXPECT_EQ(hits->topLevelItem(0)->text(3), "and there");
    ASSERT_EQ(pane->Model()->rowCount(), 1);
    activate(0);
    EXPECT_EQ(form->State().DocumentPath(), dir.path("two.txt"));
    // The hit list shows the phrase without the tag, but the selection runs over the document's
    // own text and so takes in the Work tag between the two words.
    EXPECT_EQ(editor()->SelText(), "and <B>there");
}

TEST_F(QueryWindow, CodeAllHitsIsOneUndoStep)
{
    QDialog *d = open("actSearchDocuments", "dlgSearchDocuments");
    ASSERT_TRUE(d);
    // A memo on the text after a hit stays on its text.
    const int seven = int(editor()->Text().indexOf("seven"));
    // The memo is added before the text is kept and before coding, so a single undo must leave it
    // in place.
    AddMemo(*editor(), seven, 5, "the end");
    const QString before = editor()->Text();
    Child<QLineEdit>(*d, "edtSearch")->setText("four");
    QTest::mouseClick(Child<QPushButton>(*d, "btnSearchDocuments"), Qt::LeftButton);
    // Entry 1 is the Work code, as the tags expected around "four" show.
    Child<QComboBox>(*d, "cmbCodeWith")->setCurrentIndex(1);
    QTest::mouseClick(Child<QPushButton>(*d, "btnCodeAllHits"), Qt::LeftButton);
    EXPECT_TRUE(editor()->Text().contains("<B>four</B>."));
    const QList<TMemoPlace> memos = AllMemos(*editor());
    ASSERT_EQ(memos.size(), 1);
    // The two tags add 3 + 4 = 7 characters ahead of "seven", so the memo's index has to move
    // along by 7 to cover the same word.
    EXPECT_EQ(editor()->Text().mid(memos[0].Index, memos[0].Length), "seven");
    form->findChild<QAction *>("actUndo")->trigger();
    EXPECT_EQ(editor()->Text(), before);
    ASSERT_EQ(AllMemos(*editor()).size(), 1);
    // With both tags gone after one undo, the memo must be back at its first index, not 7 further
    // on.
    EXPECT_EQ(AllMemos(*editor())[0].Index, seven);
}

TEST_F(QueryWindow, ResultsOfTheDocumentsDoneStayWhenALaterOneCannotBeRead)
{
    // The pane fills as the documents are done: an unreadable second document is
    // told, and the first one's results are there.
    QDialog *d = open("actQuery", "dlgQuery");
    ASSERT_TRUE(d);
    chooseBoth(*d);
    // Removed only after it was chosen: the file dialog needs the file to be there, while the run
    // must fail to read it.
    ASSERT_TRUE(QFile::remove(dir.path("two.txt")));
    Child<QLineEdit>(*d, "edtQuery")->setText("Anger");
    QTest::mouseClick(Child<QPushButton>(*d, "btnRunQuery"), Qt::LeftButton);
    EXPECT_TRUE(Child<QLabel>(*d, "lblProblem")->text().contains("two.txt"));
    EXPECT_TRUE(pane->Model()->SeveralDocuments());
    // Both Anger segments of one.txt. The pane still counts as showing several documents, though
    // the rows come from one.
    ASSERT_EQ(pane->Model()->rowCount(), 2);
    EXPECT_EQ(cell(1, TSegmentsModel::ColSegment), "six</B> seven");
    d->close();

    QDialog *s = open("actSearchDocuments", "dlgSearchDocuments");
    ASSERT_TRUE(s);
    // Written again so that it can be chosen a second time. Its text would be a hit if it were
    // read, so the single hit expected below comes from one.txt.
    WriteBytes(dir.path("two.txt"), "two");
    chooseBoth(*s);
    ASSERT_TRUE(QFile::remove(dir.path("two.txt")));
    Child<QLineEdit>(*s, "edtSearch")->setText("two");
    QTest::mouseClick(Child<QPushButton>(*s, "btnSearchDocuments"), Qt::LeftButton);
    EXPECT_TRUE(Child<QLabel>(*s, "lblProblem")->text().contains("two.txt"));
    EXPECT_EQ(Child<QTreeWidget>(*s, "lstHits")->topLevelItemCount(), 1);
    // The search replaces the query's two rows instead of adding to them.
    EXPECT_EQ(pane->Model()->rowCount(), 1);
}

// The speakers are ticked among the open document's, or typed; only hits inside
// their turns, after the labels, are found.
TEST_F(QueryWindow, SearchOnlyInChosenSpeakersTurns)
{
    WriteBytes(dir.path("talk.txt"), "I: Four or more?\r\nR: four, I think.\r\nR2: Four.\r\n");
    form->OpenFiles({dir.path("talk.txt")});
    QDialog *d = open("actSearchDocuments", "dlgSearchDocuments");
    ASSERT_TRUE(d);
    QStringList offered;
    TDialogScript script;
    // Stands in for the user in the speaker choice: it keeps what was offered, ticks two speakers
    // and returns true to accept.
    script.speakers = [&](const QStringList &speakers, QStringList &chosen) {
        offered = speakers;
        chosen = {"R", "R2"};
        return true;
    };
    SetDialogScript(&script);
    QTest::mouseClick(Child<QPushButton>(*d, "btnSearchSpeakers"), Qt::LeftButton);
    // The script is a local passed by address, so it is unhooked before the test can end and leave
    // the pointer dangling.
    SetDialogScript(nullptr);
    EXPECT_EQ(offered, (QStringList{"I", "R", "R2"}));
    auto *speakers = Child<QLineEdit>(*d, "edtSpeakers");
    EXPECT_EQ(speakers->text(), "R, R2");
    Child<QLineEdit>(*d, "edtSearch")->setText("four");
    // Runs the search afresh at each call and gives each hit as line number and found text, so
    // that one dialog serves three speaker settings.
    const auto found = [&] {
        QTest::mouseClick(Child<QPushButton>(*d, "btnSearchDocuments"), Qt::LeftButton);
        QStringList lines;
        auto *hits = Child<QTreeWidget>(*d, "lstHits");
        for (int i = 0; i < hits->topLevelItemCount(); ++i)
            lines << hits->topLevelItem(i)->text(1) + u':' + hits->topLevelItem(i)->text(3);
        return lines;
    };
    EXPECT_EQ(found(), (QStringList{"2:four", "3:Four"}));
    speakers->setText(" I ");
    EXPECT_EQ(found(), QStringList{"1:Four"});
    // An empty field sets no limit: the hits of the three turns come back.
    speakers->clear();
    EXPECT_EQ(found().size(), 3);
}

// A query saved in the open study stays there when the window then changes the
// study (an attribute added): the window writes the study it keeps, which must
// know of the query.
TEST_F(QueryWindow, QuerySavedInTheOpenStudyOutlivesTheNextChange)
{
    TStudyFile s;
    s.FilePath = dir.path("s.vstudy");
    s.CodeList = s.Stored(dir.path("codes.ini"));
    s.AddDocument(dir.path("one.txt"));
    s.AddDocument(dir.path("two.txt"));
    WriteStudy(s, s.FilePath);
    form->OpenStudyFile(s.FilePath);
    ASSERT_TRUE(form->OpenStudy());
    QDialog *d = open("actQuery", "dlgQuery");
    ASSERT_TRUE(d);
    auto *scope = Child<QComboBox>(*d, "cmbScope");
    throughDialogs([&] {
        scope->setCurrentIndex(2);
        emit scope->activated(2);
    }, {{QStringLiteral("s.vstudy")}});
    Child<QLineEdit>(*d, "edtQuery")->setText("Anger AND Work");
    // The name is given; any question is one too many (and is closed).
    QStringList questions;
    // The name prompt is modal, so the click on Save does not return until it is answered. The
    // timer fires within the prompt's own event loop and answers from there. Message boxes are
    // noted and rejected, so an unexpected one fails the test instead of hanging it.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *ask = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
            ask->setTextValue(QStringLiteral("both"));
            ask->accept();
        } else if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            questions << box->text();
            box->reject();
        }
    });
    poll.start();
    QTest::mouseClick(Child<QPushButton>(*d, "btnSaveQuery"), Qt::LeftButton);
    ASSERT_TRUE(ReadBytes(s.FilePath).contains("both")) << ReadBytes(s.FilePath).toStdString();

    // Copied from the window's study after the query was saved, so the query survives the write
    // only if the window has taken it in by then.
    TStudyFile changed = *form->OpenStudy();
    changed.AddAttribute("site");
    form->ChangeStudy(changed);
    // Stopped only now, so that a question asked by ChangeStudy is caught as well.
    poll.stop();
    EXPECT_TRUE(questions.isEmpty()) << questions.join(" | ").toStdString();
    EXPECT_TRUE(ReadBytes(s.FilePath).contains("[attribute site]"));
    EXPECT_TRUE(ReadBytes(s.FilePath).contains("both")) << ReadBytes(s.FilePath).toStdString();
}

// Every label's key reaches its control, also in rows of several controls, and no
// two controls of a dialog share a key.
TEST_F(QueryWindow, DialogKeysReachTheirControls)
{
    for (const auto &[action, name] : {std::pair{"actSearchDocuments", "dlgSearchDocuments"},
                                       std::pair{"actQuery", "dlgQuery"},
                                       std::pair{"actWordFrequencies", "dlgWordFrequencies"}}) {
        SCOPED_TRACE(name);
        QDialog *d = open(action, name);
        ASSERT_TRUE(d);
        QStringList keys;
        for (const QLabel *label : d->findChildren<QLabel *>()) {
            // A QLabel turns & into a shortcut only when it has a buddy; without one the character
            // is drawn as it stands.
            EXPECT_FALSE(label->isVisible() && label->text().contains(u'&') && !label->buddy())
                << label->text().toStdString() << " shows its & instead of a key";
            if (label->isVisible() && label->buddy())
                keys << QKeySequence::mnemonic(label->text()).toString();
        }
        for (const QAbstractButton *button : d->findChildren<QAbstractButton *>())
            if (button->isVisible())
                keys << QKeySequence::mnemonic(button->text()).toString();
        // Texts without a key give an empty string, and several of these would look like a shared
        // key.
        keys.removeAll(QString());
        for (const QString &k : keys)
            EXPECT_EQ(keys.count(k), 1) << k.toStdString() << " is the key of two controls";
        d->close();
    }
    QDialog *d = open("actSearchDocuments", "dlgSearchDocuments");
    d->activateWindow();
    // Shortcuts and focusWidget work on the active window, so the keys must wait until the dialog
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QTest::keyClick(d, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Child<QComboBox>(*d, "cmbSearchMode"));
    QTest::keyClick(d, Qt::Key_L, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), Child<QComboBox>(*d, "cmbScope"));
}
