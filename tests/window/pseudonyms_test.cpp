// Pseudonymise through the real window: the key typed into the dialog's table
// (a suggestion taken in, counted in any case), the preview with its counts, new
// copies in a folder, the reports beside it and the final scan that finds no
// original left; the originals untouched.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "Child.h"
#include "WindowFixture.h"
#include "app/WindowState.h"
#include "editor/RichEdit.h"

namespace {

// Runs steps on the dialog once it is up, then closes it.
void OnDialog(const std::function<void(QDialog &)> &steps)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QStringLiteral("PseudonymsDialog") || !d->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        steps(*d);
        d->reject();
    });
    poll->start(10);
}

} // namespace

TEST_F(WindowTest, PseudonymiseMakesCopiesWithNoOriginalLeft)
{
    const QString doc = dir.path(QStringLiteral("talk.txt"));
    const QByteArray original = "Anna: I met Tom Baker in Leeds.\r\nAnna: TOM BAKER said so.\r\n";
    WriteBytes(doc, original);
    QString previewText, resultText, suggestedCount;
    OnDialog([&](QDialog &d) {
        Child<QLineEdit>(d, "edtSource")->setText(doc);
        Child<QPushButton>(d, "btnSuggest")->click();
        auto *suggestions = Child<QTableWidget>(d, "tblSuggestions");
        for (int r = 0; r < suggestions->rowCount(); ++r)
            if (suggestions->item(r, 0)->text() == QStringLiteral("Tom Baker")) {
                suggestions->selectRow(r);
                suggestedCount = suggestions->item(r, 2)->text();
            }
        Child<QPushButton>(d, "btnTakeSuggestion")->click();
        auto *key = Child<QTableWidget>(d, "tblKey");
        Child<QPushButton>(d, "btnKeyAdd")->click();
        key->item(key->rowCount() - 1, 0)->setText(QStringLiteral("Leeds"));
        key->setItem(key->rowCount() - 1, 1, new QTableWidgetItem(QStringLiteral("[City A]")));
        Child<QPushButton>(d, "btnPreview")->click();
        previewText = Child<QPlainTextEdit>(d, "txtPreview")->toPlainText();
        Child<QLineEdit>(d, "edtFolder")->setText(dir.path(QStringLiteral("shared")));
        Child<QPushButton>(d, "btnApply")->click();
        resultText = Child<QPlainTextEdit>(d, "txtPreview")->toPlainText();
    });
    form->findChild<QAction *>(QStringLiteral("actPseudonymise"))->trigger();

    EXPECT_TRUE(previewText.contains(QStringLiteral("talk.txt: 3"))) << previewText.toStdString();
    EXPECT_TRUE(previewText.contains(QStringLiteral("Tom Baker → [P1]: 2"))) << previewText.toStdString();
    EXPECT_TRUE(resultText.contains(QStringLiteral("Final scan: no original of the key is left."))) << resultText.toStdString();
    EXPECT_EQ(suggestedCount, QStringLiteral("2")); // "TOM BAKER" is the same name
    EXPECT_TRUE(resultText.contains(dir.path(QStringLiteral("shared-pseudonyms-report.html")))) << resultText.toStdString();
    EXPECT_TRUE(ReadBytes(dir.path(QStringLiteral("shared-pseudonyms-report.html"))).contains("<td>[City A]</td>"));
    EXPECT_EQ(ReadBytes(dir.path(QStringLiteral("shared/talk.txt"))),
              QByteArray("Anna: I met [P1] in [City A].\r\nAnna: [P1] said so.\r\n"));
    EXPECT_EQ(ReadBytes(doc), original);
}

// In place over the open document: the window shows the file as written, so that a
// later Save cannot put the originals back.
TEST_F(WindowTest, PseudonymiseInPlaceShowsTheOpenDocumentAsWritten)
{
    const QString doc = dir.path(QStringLiteral("talk.txt"));
    WriteBytes(doc, "Anna: I met Tom Baker in Leeds.\r\n");
    WriteBytes(dir.path(QStringLiteral("codes.ini")), "[Place]\nbegin=<p>\nend=</p>\n");
    form->OpenFiles({doc, dir.path(QStringLiteral("codes.ini"))});
    ASSERT_EQ(form->State().DocumentPath(), doc);
    OnDialog([&](QDialog &d) {
        EXPECT_EQ(Child<QLineEdit>(d, "edtSource")->text(), doc);
        auto *key = Child<QTableWidget>(d, "tblKey");
        Child<QPushButton>(d, "btnKeyAdd")->click();
        key->item(key->rowCount() - 1, 0)->setText(QStringLiteral("Tom Baker"));
        key->setItem(key->rowCount() - 1, 1, new QTableWidgetItem(QStringLiteral("[P1]")));
        Child<QRadioButton>(d, "rbInPlace")->setChecked(true);
        Child<QPushButton>(d, "btnApply")->click();
    });
    form->findChild<QAction *>(QStringLiteral("actPseudonymise"))->trigger();
    EXPECT_EQ(ReadBytes(doc), QByteArray("Anna: I met [P1] in Leeds.\r\n"));
    EXPECT_EQ(form->Editor().Text(), QStringLiteral("Anna: I met [P1] in Leeds.\r\n"));
    EXPECT_FALSE(form->State().Unsaved());
}
