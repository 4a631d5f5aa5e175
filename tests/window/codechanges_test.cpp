// Rename and Merge carried through a study's files from the Code menu, as the user
// answers each question: the preview, the files written, Statistics over them, the
// study's log, and Undo Last Change to Codes.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "WindowFixture.h"
#include "app/SegmentsPane.h"
#include "recode/RecodeSupport.h"
#include "recode/DocumentChanges.h"
#include "study/StudyFile.h"

namespace {

const QByteArray Codes = "[A]\nbegin=<a>\nend=</a>\n\n[B]\nbegin=<b>\nend=</b>\n";
const QByteArray Two = "<a>x</a> <b>y</b>\n<b>z</b>\n";

// What came up while a command ran.
struct Seen {
    QStringList texts;   // every message box's text, in order
    QString details;     // the preview's details
    int unanswered = 0;  // dialogs the script had no answer for (cancelled)
};

class CodeChangesTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
        files[dir.path("one.rtf")] = RtfWithMemo();
        files[dir.path("two.txt")] = Two;
        files[dir.path("codes.ini")] = Codes;
        files[dir.path("open.txt")] = "open <a>here</a>\n";
        for (const auto &[path, bytes] : files)
            WriteBytes(path, bytes);
        TStudyFile study;
        study.FilePath = dir.path("s.vstudy");
        study.CodeList = QStringLiteral("codes.ini");
        study.AddDocument(dir.path("one.rtf"));
        study.AddDocument(dir.path("two.txt"));
        WriteStudy(study, study.FilePath);
        studyBytes = ReadBytes(study.FilePath);
        form->OpenStudyFile(study.FilePath);
        // A document outside the study is open: the study's documents leave it be.
        form->OpenDocumentFile(dir.path("open.txt"));
        form->LoadCodeListFile(dir.path("codes.ini"));
        ASSERT_TRUE(form->OpenStudy());
    }

    QAction *action(const char *name)
    {
        auto *a = form->findChild<QAction *>(QLatin1String(name));
        EXPECT_TRUE(a) << name;
        return a;
    }

    // Runs the command while the user answers each dialog with the next answer: a
    // button's caption in a message box, the value in an input box.
    Seen answering(const char *command, QStringList answers) { return answeringAction(action(command), answers); }
    Seen answeringAction(QAction *command, QStringList answers)
    {
        Seen seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            const bool answered = !answers.isEmpty();
            const QString answer = answered ? answers.takeFirst() : QString();
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                seen.texts << box->text();
                if (box->objectName() == "dlgCodeChangePreview")
                    seen.details = box->detailedText();
                for (QAbstractButton *b : box->buttons())
                    if (b->text().remove(u'&') == answer) {
                        b->click();
                        return;
                    }
                ++seen.unanswered;
                box->reject();
            } else if (auto *files = qobject_cast<QFileDialog *>(w)) {
                if (!answered) {
                    ++seen.unanswered;
                    files->reject();
                    return;
                }
                // Typed into its name field, as a user picks several files.
                if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                    name->setText(answer);
                else
                    files->selectFile(answer);
                QMetaObject::invokeMethod(files, "accept");
            } else if (auto *input = qobject_cast<QInputDialog *>(w)) {
                if (!answered) {
                    ++seen.unanswered;
                    input->reject();
                    return;
                }
                input->setTextValue(answer);
                input->accept();
            } else {
                ++seen.unanswered;
                w->close();
            }
        });
        poll.start();
        command->trigger();
        poll.stop();
        EXPECT_TRUE(answers.isEmpty()) << answers.join(" | ").toStdString();
        return seen;
    }

    // Statistics over the study's documents: the rows of its segments by document.
    QString statistics()
    {
        sayYes = [](const QString &text) { return text.startsWith("Use the study's"); };
        throughDialogs([&] { action("actStudyStatistics")->trigger(); }, {});
        const QString csv = QString::fromUtf8(ReadBytes(dir.path("study.csv")));
        const QString head = QStringLiteral("No.,Code,one.rtf,two.txt,Total");
        const qsizetype from = csv.indexOf(head) + head.size();
        return csv.mid(from, csv.indexOf(QStringLiteral("\r\n\r\n"), from) + 2 - from);
    }

    void expectUntouched()
    {
        for (const auto &[path, bytes] : files)
            EXPECT_EQ(ReadBytes(path), bytes) << path.toStdString();
        EXPECT_EQ(ReadBytes(dir.path("s.vstudy")), studyBytes);
    }

    std::map<QString, QByteArray> files;
    QByteArray studyBytes;
    Opened viewer;
};

QByteArray Replaced(QByteArray bytes, const std::vector<std::pair<const char *, const char *>> &pairs)
{
    for (const auto &[from, to] : pairs)
        bytes.replace(from, to);
    return bytes;
}

} // namespace

// Chosen documents that include the open one: it is changed in the editor (one
// undo step), not behind it, where a later Save would put the old tags back.
TEST_F(CodeChangesTest, ChosenDocumentsChangeTheOpenOneInTheEditor)
{
    // Names as typed into the file dialog, which opens in the code list's folder.
    const QString both = QStringLiteral("\"open.txt\" \"two.txt\"");
    const Seen seen = answering("actRenameCode", {"A", "R", "<r>", "</r>", "", "Chosen Documents…", both, "OK"});
    EXPECT_EQ(seen.unanswered, 0) << seen.texts.join(" | ").toStdString();
    EXPECT_EQ(ReadBytes(dir.path("open.txt")), files[dir.path("open.txt")]);
    EXPECT_EQ(editor()->Text(), "open <r>here</r>\r\n");
    EXPECT_EQ(ReadBytes(dir.path("two.txt")), Replaced(Two, {{"<a>", "<r>"}, {"</a>", "</r>"}}));
}

// Undo of a change to a document opened since: the window shows the file put back,
// so that a later Save cannot bring the change back.
TEST_F(CodeChangesTest, UndoShowsTheOpenDocumentPutBack)
{
    answering("actRenameCode", {"A", "R", "<r>", "</r>", "", "The Study's Documents", "OK"});
    form->OpenDocumentFile(dir.path("two.txt"));
    ASSERT_TRUE(editor()->Text().startsWith("<r>x</r>"));
    const Seen undo = answering("actUndoCodeChange", {"OK"});
    EXPECT_EQ(undo.texts, QStringList{"3 files were put back."});
    EXPECT_EQ(ReadBytes(dir.path("two.txt")), Two);
    EXPECT_TRUE(editor()->Text().startsWith("<a>x</a>")) << editor()->Text().toStdString();
}

// Rename over the study's documents: the preview counts and shows the places, the
// RTF file keeps its red text and memo (only the tags' bytes change), the study
// logs the change, Statistics counts the new name, and Undo puts every file back.
TEST_F(CodeChangesTest, RenameThroughTheStudyAndUndo)
{
    const QString openText = editor()->toPlainText();
    const Seen seen = answering("actRenameCode", {"A", "R", "<r>", "</r>", "", "The Study's Documents", "OK"});
    EXPECT_EQ(seen.unanswered, 0);
    ASSERT_EQ(seen.texts.size(), 2) << seen.texts.join(" | ").toStdString();
    EXPECT_EQ(seen.texts[1], "Rename Code: 4 tags change in 2 documents.");
    EXPECT_TRUE(seen.details.contains("one.rtf: 2 tags\n    renamed: Before [<a>four 红</a>] after.\n"))
        << seen.details.toStdString();
    EXPECT_TRUE(seen.details.contains("two.txt: 2 tags\n    renamed: [<a>x</a>] <b>y</b>\n")) << seen.details.toStdString();

    const std::vector<std::pair<const char *, const char *>> rename{{"<a>", "<r>"}, {"</a>", "</r>"}};
    EXPECT_EQ(ReadBytes(dir.path("one.rtf")), Replaced(files[dir.path("one.rtf")], rename));
    EXPECT_EQ(ReadBytes(dir.path("two.txt")), Replaced(Two, rename));
    EXPECT_EQ(ReadBytes(dir.path("codes.ini")), "[R]\nbegin=<r>\nend=</r>\n\n[B]\nbegin=<b>\nend=</b>\n");
    EXPECT_EQ(ReadBytes(dir.path("open.txt")), files[dir.path("open.txt")]);
    EXPECT_EQ(editor()->toPlainText(), openText);
    // The log is the study's: one line, in its file; no log beside the code list.
    const TStudyFile study = ReadStudy(dir.path("s.vstudy"));
    ASSERT_EQ(study.Log.size(), 1);
    EXPECT_TRUE(study.Log[0].startsWith("change = 20")) << study.Log[0].toStdString();
    EXPECT_TRUE(study.Log[0].endsWith(" in 2 documents")) << study.Log[0].toStdString();
    EXPECT_EQ(form->OpenStudy()->Log, study.Log);
    EXPECT_FALSE(QFile::exists(dir.path("codes.log")));
    EXPECT_EQ(statistics(), "\r\n1,R,1,1,2\r\n2,B,0,2,2\r\n");

    const Seen undo = answering("actUndoCodeChange", {"OK"});
    EXPECT_EQ(undo.texts, QStringList{"3 files were put back."});
    for (const char *name : {"one.rtf", "two.txt", "codes.ini"})
        EXPECT_EQ(ReadBytes(dir.path(name)), files[dir.path(name)]) << name;
    EXPECT_EQ(statistics(), "\r\n1,A,1,1,2\r\n2,B,0,2,2\r\n");
}

// Merge B into A, each choice: Keep Both leaves two segments where they touch,
// Join makes them one; Undo between them brings the first state back whole.
TEST_F(CodeChangesTest, MergeKeepingBothOrJoining)
{
    const Seen keep = answering("actMergeCodes", {"B", "A", "Keep Both", "The Study's Documents", "OK"});
    EXPECT_EQ(keep.unanswered, 0);
    EXPECT_EQ(keep.texts.value(2), "Merge Codes: 4 tags change in 1 documents.");
    EXPECT_EQ(ReadBytes(dir.path("two.txt")), "<a>x</a> <a>y</a>\n<a>z</a>\n");
    EXPECT_EQ(ReadBytes(dir.path("one.rtf")), files[dir.path("one.rtf")]);
    EXPECT_EQ(ReadBytes(dir.path("codes.ini")), "[A]\nbegin=<a>\nend=</a>\n");
    EXPECT_EQ(statistics(), "\r\n1,A,1,3,4\r\n");

    answering("actUndoCodeChange", {"OK"});
    for (const auto &[path, bytes] : files)
        EXPECT_EQ(ReadBytes(path), bytes) << path.toStdString();

    const Seen join = answering("actMergeCodes", {"B", "A", "Join", "The Study's Documents", "OK"});
    EXPECT_EQ(join.texts.value(2), "Merge Codes: 5 tags change in 1 documents.");
    EXPECT_TRUE(join.details.contains("    joined: [<a>x</a> <b>y</b>]\n")) << join.details.toStdString();
    EXPECT_EQ(ReadBytes(dir.path("two.txt")), "<a>x y</a>\n<a>z</a>\n");
    EXPECT_EQ(statistics(), "\r\n1,A,1,2,3\r\n");
    EXPECT_EQ(ReadStudy(dir.path("s.vstudy")).Log.size(), 2);
}

// One read-only document of the study: nothing is written anywhere, and the
// message names it.
TEST_F(CodeChangesTest, AReadOnlyDocumentLeavesEveryFileUntouched)
{
    const QString locked = dir.path("two.txt");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup);
    const Seen seen = answering("actRenameCode", {"A", "R", "<r>", "</r>", "", "The Study's Documents", "OK"});
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(seen.texts.value(1), QStringLiteral("Nothing was changed:\n\"%1\" is read-only.").arg(locked));
    expectUntouched();
    EXPECT_FALSE(QDir(RestoreBase(dir.path())).exists() && !QDir(RestoreBase(dir.path())).isEmpty());
}

// The open document of the study is changed in the editor, as one step to undo,
// not behind it on disk.
TEST_F(CodeChangesTest, TheOpenStudyDocumentChangesInTheEditor)
{
    form->OpenDocumentFile(dir.path("two.txt"));
    const QString before = editor()->toPlainText();
    const Seen seen = answering("actRenameCode", {"A", "R", "<r>", "</r>", "", "The Study's Documents", "OK"});
    EXPECT_EQ(seen.texts.value(1), "Rename Code: 4 tags change in 2 documents.");
    EXPECT_EQ(ReadBytes(dir.path("two.txt")), Two);
    EXPECT_NE(ReadBytes(dir.path("one.rtf")), files[dir.path("one.rtf")]);
    EXPECT_EQ(editor()->toPlainText(), QString(before).replace("<a>", "<r>").replace("</a>", "</r>"));
    editor()->undo();
    EXPECT_EQ(editor()->toPlainText(), before);
}

// Two of a code's three segments chosen in the segments pane, by clicks, move to
// a new code: the editor changes as one step to undo, the code list gets the
// code after theirs in a colour of its own, and the document's file waits for Save.
TEST_F(CodeChangesTest, SelectedSegmentsMoveToANewCode)
{
    const QByteArray pick = "<a>one</a> <a>two</a>\n<a>three</a>\n";
    WriteBytes(dir.path("pick.txt"), pick);
    form->OpenDocumentFile(dir.path("pick.txt"));
    const QString before = editor()->toPlainText();
    action("actSegments")->trigger();
    TSegmentsPane &pane = form->SegmentsPane();
    pane.Refresh();
    ASSERT_EQ(pane.Model()->rowCount(), 3);
    QTreeView *view = pane.View();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    const auto click = [&](int row, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(pane.Model()->index(row, 2)).center());
    };
    click(0, Qt::NoModifier);
    click(2, Qt::ControlModifier);
    ASSERT_EQ(pane.SelectedRows(), (QList<int>{0, 2}));

    QStringList answers{"A2", "<c>", "</c>", "OK"};
    const Seen seen = [&] {
        auto *move = pane.findChild<QAction *>(QStringLiteral("actMoveToNewCode"));
        EXPECT_TRUE(move);
        return answeringAction(move, answers);
    }();
    EXPECT_EQ(seen.unanswered, 0);
    EXPECT_EQ(seen.texts.value(0), "Move to New Code: 4 tags change in 1 documents.");
    EXPECT_EQ(editor()->toPlainText(), QString(before).replace("<a>one</a>", "<c>one</c>").replace("<a>three</a>", "<c>three</c>"));
    EXPECT_EQ(ReadBytes(dir.path("codes.ini")), "[A]\nbegin=<a>\nend=</a>\n\n[A2]\nbegin=<c>\nend=</c>\ncolor=2471A3\n\n[B]\nbegin=<b>\nend=</b>\n");
    EXPECT_EQ(ReadBytes(dir.path("pick.txt")), pick);
    editor()->undo();
    EXPECT_EQ(editor()->toPlainText(), before);
}

// A code's pattern applied only inside another code's segments, one step to undo.
TEST_F(CodeChangesTest, AutoCodeWithinACode)
{
    WriteBytes(dir.path("codes.ini"), Codes + "regExpr=apple\n");
    form->LoadCodeListFile(dir.path("codes.ini"));
    WriteBytes(dir.path("fruit.txt"), "<a>red apple</a> apple <a>apple pie</a>\n");
    form->OpenDocumentFile(dir.path("fruit.txt"));
    const QString before = editor()->toPlainText();
    const Seen seen = answering("actAutoCodeWithin", {"B", "A"});
    EXPECT_EQ(seen.unanswered, 0);
    EXPECT_EQ(editor()->toPlainText(), QString(before).replace("red apple", "red <b>apple</b>").replace("apple pie", "<b>apple</b> pie"));
    editor()->undo();
    EXPECT_EQ(editor()->toPlainText(), before);
}
