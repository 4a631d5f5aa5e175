#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "WindowFixture.h"

namespace {

// Takes the place of the system's viewer.
class Opened : public QObject {
    Q_OBJECT
public:
    Opened() { QDesktopServices::setUrlHandler("file", this, "open"); }
    ~Opened() override { QDesktopServices::unsetUrlHandler("file"); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

// Statistics over Documents through the real file dialogs: several documents typed
// into the first, the code list into the second, then the real time message.
TEST_F(WindowTest, StudyStatisticsThroughTheRealFileDialogs)
{
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/study.tpl"), dir.path("study.tpl"));
    WriteBytes(dir.path("one.txt"), "<a>x</a> <a>y</a>");
    WriteBytes(dir.path("two.txt"), "<a>\xE5\xAD\xA6</a>");
    WriteBytes(dir.path("codes.ini"), "[A]\nbegin=<a>\nend=</a>\n");
    Opened viewer;

    const QStringList answers = {QStringLiteral("\"one.txt\" \"two.txt\""), QStringLiteral("codes.ini")};
    QHash<QFileDialog *, QString> typed; // each dialog's answer, in the order they come
    QStringList titles;
    QString message;
    int polls = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (++polls > 600 && modal) { // something went wrong: never hang the suite
            modal->close();
            return;
        }
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
            return;
        }
        auto *d = qobject_cast<QFileDialog *>(modal);
        auto *name = d ? d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        auto *buttons = d ? d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")) : nullptr;
        QPushButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!open || !name->isVisible())
            return;
        if (!typed.contains(d)) {
            titles << d->windowTitle();
            typed[d] = answers.value(int(typed.size()));
        }
        // As a user does it, one step a look: type the names (again, if the dialog
        // reading its folder lost them), close the list of completions, click Open
        // once the dialog has found the files.
        if (name->text() != typed[d]) {
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, typed[d]);
        } else if (QCompleter *c = name->completer(); c && c->popup()->isVisible()) {
            QTest::keyClick(c->popup(), Qt::Key_Escape);
        } else if (open->isEnabled()) {
            QTest::mouseClick(open, Qt::LeftButton);
        }
    });
    user.start(20);
    QAction *study = form->mnuStudy->findChild<QAction *>(QStringLiteral("actStudyStatistics"));
    ASSERT_TRUE(study);
    study->trigger();
    user.stop();

    EXPECT_EQ(titles, (QStringList{"Statistics over documents: the documents", "Code list"}));
    EXPECT_TRUE(message.endsWith(" second(s) used.")) << message.toStdString();
    ASSERT_EQ(viewer.urls.size(), 1);
    const QString csv = QString::fromUtf8(ReadBytes(dir.path("study.csv")));
    EXPECT_TRUE(csv.contains("No.,Code,one.txt,two.txt,Total\r\n1,A,2,1,3\r\n")) << csv.toStdString();
    EXPECT_TRUE(form->isEnabled());
}

#include "study_test.moc"
