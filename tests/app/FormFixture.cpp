/*
 * Puts the main window under a test's control by answering its dialogs from queues and recording
 * what it showed. SetUp installs the script before it creates the form, and the helpers then queue
 * an answer and call the form's own click handlers. The form, the script and the code list Tags
 * outlive single calls, so TearDown takes them down in order, the form first.
 */
#include "Child.h"
#include "FormFixture.h"

#include <QDesktopServices>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include "platform/ReportViewer.h"
#include "editor/Backup.h"
#include "app/CancelOffer.h"
#include "app/TagToolBar.h"
#include "codelist/TagInfo.h"
#include "editor/RichEdit.h"

// Format of the character at a CR LF index, as shown (the colouring included).
QTextCharFormat formatAt(TRichEdit *e, int index) { return e->EffectiveFormat(index); }
QColor colorAt(TRichEdit *e, int index) { return formatAt(e, index).foreground().color(); }
double sizeAt(TRichEdit *e, int index) { return formatAt(e, index).fontPointSize(); }

Viewer::Viewer(const QStringList *messages) : messages(messages)
{
    QDesktopServices::setUrlHandler("file", this, "open");
    SetReportViewerCheck([] { return true; });
}
Viewer::~Viewer()
{
    // Without this, Qt would keep sending file links to a destroyed object.
    QDesktopServices::unsetUrlHandler("file");
    SetReportViewerCheck({});
}

void FormTest::SetUp()
{
    // The fixed files a real build puts beside the executable.
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/default.ico"), dir.path("default.ico"));
    QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/res/result.tpl"), dir.path("result.tpl"));
    script.fileDialog = [this](TFileDialog &d) {
        // Copied before the answer is filled in, so tests see what the program had set.
        shownDialogs.append(d);
        if (files.empty())
            return false;
        FileAnswer a = files.front();
        files.pop_front();
        if (a.path.isEmpty())
            return false;
        d.FileName = a.path;
        d.FilterIndex = a.filterIndex;
        return true;
    };
    script.message = [this](const QString &text, bool) { messages << text; };
    script.confirm = [this](const QString &text) {
        confirmTexts << text;
        // An unexpected question counts as closed without an answer, and its text is still in
        // confirmTexts.
        if (confirms.empty())
            return TAnswer::Closed;
        TAnswer a = confirms.front();
        confirms.pop_front();
        return a;
    };
    SetDialogScript(&script);
    // Backups come when a test takes them, and a slow run shows no Cancel box
    // that the test did not ask for.
    TForm1::SetBackupInterval(24 * 3600 * 1000);
    // A day is 86,400,000 ms, which still fits an int.
    TCancelOffer::SetDelay(24 * 3600 * 1000);
    form = std::make_unique<TForm1>();
    form->resize(800, 600);
    form->show();
}

void FormTest::TearDown()
{
    form.reset();
    Tags.clear();
    TagIniFile.reset();
    // The script is a member of this fixture, so the pointer must not outlast it.
    SetDialogScript(nullptr);
}

QString FormTest::writeFile(const QString &name, const QByteArray &bytes)
{
    WriteBytes(dir.path(name), bytes);
    return dir.path(name);
}

void FormTest::chooseSeveral()
{
    // The capture copies the present handler before the assignment replaces it, so the fallback
    // reaches the old one and not itself. That one records the dialog, so each dialog is noted
    // once.
    script.fileDialog = [this, one = script.fileDialog](TFileDialog &d) {
        if (choices.empty())
            return one(d);
        shownDialogs.append(d);
        const QStringList chosen = choices.front();
        choices.pop_front();
        if (chosen.isEmpty())
            return false;
        d.FileNames = chosen;
        d.FileName = chosen.first();
        return true;
    };
}

void FormTest::open(const QString &path)
{
    // Queued before the click, which takes the front answer; one left over from earlier would be
    // used first.
    answer(path);
    form->btnOpenClick();
}

void FormTest::loadCodesFile(const QString &path)
{
    answer(path);
    form->btnLoadTagClick();
}

void FormTest::loadCodes(const QString &iniText) { loadCodesFile(writeFile("codes.ini", iniText.toUtf8())); }

void FormTest::clickCode(int n)
{
    // n counts from 0 and needs a loaded code list with more than n codes.
    qobject_cast<QToolButton *>(Child<TTagToolBar>(*form, "tbrTag")->Buttons()[n])->click();
}

void FormTest::backupTick()
{
    form->Timer1Timer();
    // Waiting lets a test read the backup file right after the tick.
    form->Backup().Wait();
}
