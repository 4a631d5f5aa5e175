/*
 * The tests trigger Study menu actions in the real main window and check the files those actions
 * write. In each one, the input documents and code list go into the fixture's directory first, an
 * action then runs inside throughDialogs, which feeds the listed names to the file dialogs in
 * order and gathers the messages shown, and the results are read back from the same directory.
 * Dialogs that are not file dialogs are worked by a polling QTimer, because the trigger does not
 * return while a modal dialog is open.
 */
#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QUrl>
#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include "Child.h"
#include "WindowFixture.h"
#include "app/Application.h"
#include "app/AdjudicationDialog.h"
#include "app/ChartsPane.h"
#include "app/SegmentsPane.h"

#include "formats/TextFile.h"
#include "study/Adjudication.h"

// Statistics over Documents through the real file dialogs: several documents typed
// into the first, the code list into the second, then the time message.
TEST_F(WindowTest, StudyStatisticsThroughTheRealFileDialogs)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
    WriteBytes(dir.path("one.txt"), "<a>x</a> <a>y</a>");
    // The three bytes are one Chinese character in UTF-8, so this document holds one segment of
    // code A, against two in one.txt.
    WriteBytes(dir.path("two.txt"), "<a>\xE5\xAD\xA6</a>");
    WriteBytes(dir.path("codes.ini"), "[A]\nbegin=<a>\nend=</a>\n");
    Opened viewer;
    QAction *study = Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>(QStringLiteral("actStudyStatistics"));
    ASSERT_TRUE(study);
    QStringList messages;
    // The outer list has one entry for each dialog expected. Quoted names separated by spaces are
    // how a file dialog takes several files in its one name field.
    const QList<DialogSeen> seen = throughDialogs([&] { study->trigger(); },
                                                  {{QStringLiteral("\"one.txt\" \"two.txt\"")}, {QStringLiteral("codes.ini")}},
                                                  &messages);

    // An assertion rather than an expectation, since the next lines index both entries.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, "Statistics over documents: the documents");
    EXPECT_EQ(seen[1].title, "Code list");
    ASSERT_EQ(messages.size(), 1);
    // The number of seconds varies from run to run, so just the fixed end of the message is
    // compared.
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    ASSERT_EQ(viewer.urls.size(), 1);
    const QString csv = QString::fromUtf8(ReadBytes(dir.path("study.csv")));
    // The row reads 2 segments in one.txt plus 1 in two.txt, 3 in total.
    EXPECT_TRUE(csv.contains("No.,Code,one.txt,two.txt,Total\r\n1,A,2,1,3\r\n")) << csv.toStdString();
    EXPECT_TRUE(form->isEnabled());

    // The charts beside the report and in the dock; a cell of the documents' heat
    // map leads to that document's segments of the code, in a page and in the pane.
    const QString map = QString::fromUtf8(ReadBytes(dir.path("study-documents.svg")));
    // The first number of a key is the document and the second the code, both from zero: "1,0" is
    // two.txt under code A, with its single segment.
    EXPECT_EQ(ChartValues(map), (std::map<QString, QString>{{"0,0", "2"}, {"1,0", "1"}}));
    // Page and anchor numbers count from one while cells count from zero, so cell 1,0 links to
    // 2.htm and c1.
    EXPECT_TRUE(map.contains("<a href=\"study-segments/2.htm#c1\">"));
    const QString page = QString::fromUtf8(ReadBytes(dir.path("study-segments/2.htm")));
    EXPECT_TRUE(page.contains("<h2 id=\"c1\">")) << page.toStdString();
    EXPECT_TRUE(page.contains(QString::fromUtf8("<b>\xE5\xAD\xA6</b>"))) << page.toStdString();
    TChartsPane &charts = form->ChartsPane();
    // With value(1) a list that is too short yields a default chart and a failed comparison, not
    // an access out of range.
    ASSERT_EQ(charts.Charts().value(1).Name, "documents");
    charts.SetCurrent(1);
    ClickChartArea(charts, 1, 0);
    TSegmentsModel &shown = *form->SegmentsPane().Model();
    ASSERT_TRUE(shown.SeveralDocuments());
    // The click narrows the pane to one document: two.txt has 1 segment of A, where the whole set
    // would give 3 rows.
    ASSERT_EQ(shown.rowCount(), 1);
    EXPECT_EQ(shown.PathAt(0), dir.path("two.txt"));
}

// By attribute through the real dialogs: RTF and text documents, counted on
// several threads, then the attributes table.
TEST_F(WindowTest, StudyStatisticsByAttributeOnRtfAndText)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
    QStringList names;
    for (int i = 0; i < 6; ++i) {
        const QString n = QStringLiteral("r%1.rtf").arg(i);
        // Each RTF file carries two segments: the character 22920 twice, then x. The question mark
        // after each escape is the substitute for readers without Unicode and is not part of the
        // text.
        WriteBytes(dir.path(n), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 <a>\\u22920?\\u22920?</a> <a>x</a>\\par}");
        names << '"' + n + '"';
    }
    // These bytes are the same doubled character as the RTF escapes, so a correct count must merge
    // the segment texts of both formats.
    WriteBytes(dir.path("t.txt"), "<a>\xE5\xA6\x88\xE5\xA6\x88</a>");
    names << "\"t.txt\"";
    WriteBytes(dir.path("codes.ini"), "[A]\nbegin=<a>\nend=</a>\n");
    // Two of the seven documents are listed. r1.rtf to r5.rtf are left out on purpose of the check
    // for documents without a value.
    WriteBytes(dir.path("attributes.csv"), "file,site\nr0.rtf,\xE5\x8C\x97\xE4\xBA\xAC\nt.txt,Leeds\n");
    Opened viewer;
    QAction *study = Child<QMenu>(*form, "mnuStudy")->findChild<QAction *>(QStringLiteral("actStudyAttributes"));
    ASSERT_TRUE(study);
    QStringList messages;
    const QList<DialogSeen> seen = throughDialogs(
        [&] { study->trigger(); },
        {{names.join(' ')}, {QStringLiteral("codes.ini")}, {QStringLiteral("attributes.csv")}}, &messages);
    ASSERT_EQ(seen.size(), 3);
    EXPECT_TRUE(seen[2].title.startsWith("Attributes table"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    const QString csv = QString::fromUtf8(ReadBytes(dir.path("study.csv")));
    // Columns keep the order in which the names were typed, whichever thread finishes first. Six
    // RTF files with 2 segments and one text file with 1 give 13.
    EXPECT_TRUE(csv.contains("No.,Code,r0.rtf,r1.rtf,r2.rtf,r3.rtf,r4.rtf,r5.rtf,t.txt,Total\r\n"
                             "1,A,2,2,2,2,2,2,1,13\r\n"))
        << csv.toStdString();
    // The doubled character is coded once in each of the seven documents, which fits both sevens;
    // x is counted apart from it.
    EXPECT_TRUE(csv.contains(QString::fromUtf8("1,A,\xE5\xA6\x88\xE5\xA6\x88,7,7\r\n")));
    // The documents missing from the table are grouped, not dropped: five files with 2 segments
    // each make the 10. The three groups add up to the same 13 segments as above.
    EXPECT_TRUE(csv.contains(QString::fromUtf8("1,A,site,\xE5\x8C\x97\xE4\xBA\xAC,1,2,1\r\n1,A,site,Leeds,1,1,1\r\n"
                                               "1,A,site,(no value),5,10,5\r\n")))
        << csv.toStdString();
    EXPECT_TRUE(form->isEnabled());
}

// Coder Agreement on three versions through the real dialogs, then the
// differences adjudicated in the real dialog: each version shown at the place, a
// version's own path refused, the agreed version and the decisions written.
TEST_F(WindowTest, CoderAgreementThenAdjudication)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/agreement.tpl"), dir.path("agreement.tpl"));
    // All three versions hold the same text once the tags are taken away; they differ in where A
    // begins and in whether "helped" is coded B.
    WriteBytes(dir.path("1.txt"), "R: <a>my mother</a> helped \xE6\x88\x91\r\n");
    WriteBytes(dir.path("2.txt"), "R: my <a>mother</a> helped \xE6\x88\x91\r\n");
    // The third as RTF: the same text, 我 as a Unicode escape.
    WriteBytes(dir.path("3.rtf"), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 R: <a>my mother</a> "
                                  "<b>helped</b> \\u25105?\\par}");
    WriteBytes(dir.path("codes.ini"), "[A]\nbegin=<a>\nend=</a>\n[B]\nbegin=<b>\nend=</b>\n");
    Opened viewer;
    QMenu *menu = Child<QMenu>(*form, "mnuStudy");
    QAction *agree = menu->findChild<QAction *>(QStringLiteral("actCoderAgreement"));
    QAction *adjudicate = menu->findChild<QAction *>(QStringLiteral("actAdjudicate"));
    ASSERT_TRUE(agree && adjudicate);

    // The overlap dialog: 80 % typed, then OK.
    QTimer overlap;
    overlap.setInterval(10);
    QObject::connect(&overlap, &QTimer::timeout, [&] {
        // The file dialogs are modal too, so the object name is checked and they are left to
        // throughDialogs.
        QWidget *d = QApplication::activeModalWidget();
        if (!d || d->objectName() != "dlgAgreement")
            return;
        auto *spin = d->findChild<QSpinBox *>(QStringLiteral("spnThreshold"));
        spin->setValue(80);
        d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Started before the trigger, because the timer has to fire from within the dialog's own event
    // loop.
    overlap.start();
    QStringList messages;
    const QList<DialogSeen> seen =
        throughDialogs([&] { agree->trigger(); },
                       {{QStringLiteral("\"1.txt\" \"2.txt\" \"3.rtf\"")}, {QStringLiteral("codes.ini")}}, &messages);
    overlap.stop();
    ASSERT_EQ(seen.size(), 2);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].endsWith(" second(s) used.")) << messages[0].toStdString();
    const QString table = QString::fromUtf8(ReadBytes(dir.path("agreement.csv")));
    EXPECT_TRUE(table.contains("segments matched at 80 % of the longer")) << table.toStdString();
    EXPECT_TRUE(table.contains("Versions 2 and 3: agreement over")) << table.toStdString();

    // Adjudication: "my " coded by 1 and 3 goes to version 2 (not coded), "helped"
    // coded by 3 alone goes to all.
    QTimer judge;
    judge.setInterval(10);
    // The clicks below open further dialogs, whose event loops keep the timer firing; busy stops
    // the handler from running again inside itself. An ASSERT in the lambda leaves just the
    // lambda, so checked records that it reached its end.
    bool busy = false, checked = false;
    QString shown;
    QObject::connect(&judge, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TAdjudicationDialog *>(QApplication::activeModalWidget());
        if (!d || busy)
            return;
        busy = true;
        ASSERT_EQ(d->tblDifferences->rowCount(), 2);
        // The text of the versions follows the current row, so row 1, "helped", is selected before
        // the text is read.
        d->tblDifferences->setCurrentCell(1, 1);
        shown = d->txtVersions->toPlainText();
        // Versions are indexed from zero here: 1 means version 2, which leaves "my " uncoded.
        d->SetDecision(0, 1);
        d->SetDecision(1, AllVersions);
        auto *write = d->findChild<QPushButton *>(QStringLiteral("btnWriteAgreed"));
        write->click(); // first the name of a version: refused
        write->click(); // then a new name
        checked = true;
        // Closing the dialog is what lets the adjudicate trigger return.
        d->reject();
    });
    judge.start();
    // Drops the time message of the agreement run, so that the two messages counted below belong
    // to the adjudication.
    messages.clear();
    // The two answers serve the two clicks on the write button in turn. The second has no
    // extension, and the result is read below as agreed.txt.
    const QList<DialogSeen> saves = throughDialogs([&] { adjudicate->trigger(); },
                                                   {{QStringLiteral("2.txt")}, {QStringLiteral("agreed")}}, &messages);
    judge.stop();
    ASSERT_TRUE(checked);
    EXPECT_EQ(saves.size(), 2);
    EXPECT_TRUE(shown.contains("<b>helped</b>")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("3: 3.rtf (codes it)")) << shown.toStdString();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("is one of the versions compared")) << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith("The agreed version is written to")) << messages[1].toStdString();
    // The refused name must leave that version untouched, byte for byte.
    EXPECT_EQ(ReadBytes(dir.path("2.txt")), "R: my <a>mother</a> helped \xE6\x88\x91\r\n");
    // Read back as Open File reads it.
    EXPECT_EQ(DecodeTextFile(ReadBytes(dir.path("agreed.txt"))),
              QString::fromUtf8("R: my <a>mother</a> <b>helped</b> \xE6\x88\x91\r\n"));
    const QString decisions = QString::fromUtf8(ReadBytes(dir.path("agreed-decisions.csv")));
    // "my " starts at the fourth character, is coded by versions 1 and 3, is 3 characters long and
    // was settled for version 2, whose path follows. A decision for all versions leaves the path
    // field empty.
    EXPECT_TRUE(decisions.contains(",Holds,Document\r\n1,4,A,1 3,3,my ,2," + dir.path("2.txt") + "\r\n"))
        << decisions.toStdString();
    EXPECT_TRUE(decisions.contains(",B,3,6,helped,all,\r\n")) << decisions.toStdString();
    // The table names the text it belongs to.
    const QString sum = QString::fromLatin1(
        QCryptographicHash::hash(ReadBytes(dir.path("agreed.txt")), QCryptographicHash::Sha256).toHex());
    EXPECT_TRUE(decisions.section("\r\n", 0, 0).endsWith("Decisions,Agreed version,agreed.txt,SHA-256," + sum))
        << decisions.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({"*.velmora-*"}, QDir::Files), QStringList());
    EXPECT_TRUE(form->isEnabled());
}

