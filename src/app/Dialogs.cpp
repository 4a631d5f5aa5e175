/*
 * Puts file choices, messages, yes/no questions and the choice of speakers to the user through one
 * replaceable object. The free functions and TFileDialog::Execute go through Dialogs(), which
 * returns the object installed last, so a script can answer in place of real boxes. A scripted
 * object falls back to the Qt box for each kind of question its script leaves unset. For files,
 * Execute runs the loop of choosing, completing the name and asking about replacement, while
 * ShowDialog runs the Qt dialog and copies its result into the public fields.
 */
#include "app/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <memory>

#include "editor/DocumentFiles.h"
#include "platform/Messages.h"
#include "velmora/Version.h"

const QString AppTitle = QStringLiteral(VELMORA_TITLE);

static TDialogs programDialogs;
// Never null, so Dialogs() can dereference it without a check.
static TDialogs *installed = &programDialogs;
// Messages from every layer go to the installed dialogs.
static const bool sinkSet = (SetMessageSink(&programDialogs), true);

// Null brings the program's own dialogs back. Only the pointer is kept, so the caller's object
// must live until another one is installed. The message sink moves along with it, which keeps
// messages and questions going to the same object.
void SetDialogs(TDialogs *dialogs)
{
    installed = dialogs ? dialogs : &programDialogs;
    SetMessageSink(installed);
}

TDialogs &Dialogs() { return *installed; }

void SetDialogScript(TDialogScript *script)
{
    static std::unique_ptr<TScriptedDialogs> scripted;
    // The assignment destroys the earlier scripted object, which installed may still point to, so
    // SetDialogs has to follow at once. A null script leaves scripted empty, and its null pointer
    // then selects the program's dialogs.
    scripted = script ? std::make_unique<TScriptedDialogs>(*script) : nullptr;
    SetDialogs(scripted.get());
}

bool TScriptedDialogs::ChooseFile(TFileDialog &dialog, bool again)
{
    if (!script.fileDialog)
        return TDialogs::ChooseFile(dialog, again);
    // Names left from an earlier choice would hide that the script set only FileName; once
    // cleared, an empty list means just that, and FileName becomes its one entry.
    dialog.FileNames.clear();
    const bool chosen = script.fileDialog(dialog);
    if (chosen && dialog.FileNames.isEmpty())
        dialog.FileNames = QStringList{dialog.FileName};
    return chosen;
}

void TScriptedDialogs::Message(const QString &text, bool error)
{
    if (script.message)
        script.message(text, error);
    else
        TDialogs::Message(text, error);
}

TAnswer TScriptedDialogs::Confirm(QWidget *owner, const QString &text, bool noByDefault)
{
    return script.confirm ? script.confirm(text) : TDialogs::Confirm(owner, text, noByDefault);
}

bool TScriptedDialogs::ChooseSpeakers(QWidget *owner, const QString &title, const QStringList &speakers,
                                      const QStringList &notes, QStringList &chosen)
{
    return script.speakers ? script.speakers(speakers, chosen)
                           : TDialogs::ChooseSpeakers(owner, title, speakers, notes, chosen);
}

// On entry chosen holds the names to tick, on return those the user left ticked. Cancel returns
// false and leaves it untouched; OK with nothing ticked returns true with an empty list.
bool TDialogs::ChooseSpeakers(QWidget *owner, const QString &title, const QStringList &speakers,
                              const QStringList &notes, QStringList &chosen)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SpeakersDialog"));
    dialog.setWindowTitle(title);
    auto *list = new QListWidget(&dialog);
    list->setAccessibleName(QStringLiteral("Speakers"));
    for (qsizetype i = 0; i < speakers.size(); ++i) {
        // value(i) gives an empty string past the end, so notes may be shorter than speakers.
        auto *item = new QListWidgetItem(notes.value(i).isEmpty() ? speakers[i]
                                                                   : speakers[i] + QStringLiteral(" (") + notes[i] + u')',
                                         list);
        // The label may carry a note, as in "Anna (12 turns)", so the bare name is stored beside
        // it and read back after OK.
        item->setData(Qt::UserRole, speakers[i]);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(speakers[i]) ? Qt::Checked : Qt::Unchecked);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Only the turns of the speakers ticked:"), &dialog));
    layout->addWidget(list);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    chosen.clear();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            chosen << list->item(i)->data(Qt::UserRole).toString();
    return true;
}

TFileDialog::TFileDialog(QWidget *owner, Kind kind) : kind(kind), owner(owner) {}

TFileDialog::~TFileDialog() = default;

// "desc|pat|desc|pat" as Qt name filters; the description stays what the user reads.
static QStringList nameFilters(const QString &filter)
{
    // "Text|*.txt;*.rtf" becomes "Text (*.txt *.rtf)", since Qt separates patterns by spaces. A
    // last part without a partner is dropped.
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out;
}

// The dialog names the chosen entry as it shows it: with the filter details
// hidden that is the description alone, without the pattern in parentheses.
static qsizetype filterEntry(const QStringList &filters, const QString &selected)
{
    if (const qsizetype i = filters.indexOf(selected); i >= 0)
        return i;
    for (qsizetype i = 0; i < filters.size(); ++i) {
        const QString &f = filters[i];
        // "Text (*.txt)" is compared as "Text". The last " (" is cut, so parentheses within the
        // description itself survive; of two equal descriptions the first wins.
        const QString description = f.left(f.lastIndexOf(QLatin1String(" ("))).simplified();
        if (description == selected.simplified())
            return i;
    }
    return -1;
}

bool TFileDialog::Execute()
{
    // Only a refused replacement comes round again; again then tells ShowDialog to keep the folder
    // and name the user had reached.
    for (bool again = false;; again = true) {
        if (!Dialogs().ChooseFile(*this, again))
            return false;
        if (kind != Save)
            return true;
        if (!Extension.isEmpty()) {
            FileName = EnsureExtension(FileName, Extension);
            FileNames = QStringList{FileName};
        }
        // Checked on the name as it will be written, extension and all, which the
        // dialog's own question would not see.
        if (!ConfirmOverwrite || MayReplace(owner, FileName))
            return true;
    }
}

bool TFileDialog::ShowDialog(bool again)
{
    // The Qt dialog is made once and reused by later calls, so whatever can change between calls
    // is set below, outside this block.
    if (!dialog) {
        dialog = new QFileDialog(owner);
        dialog->setAcceptMode(kind == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog->setFileMode(kind == Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setOption(QFileDialog::HideNameFilterDetails);
    }
    if (kind == Open)
        dialog->setFileMode(MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    const QStringList filters = nameFilters(Filter);
    // Setting the filters puts the selection back to the first entry, so it is done only when they
    // differ and the user's last choice otherwise stays.
    if (Filter != shownFilter) {
        dialog->setNameFilters(filters);
        shownFilter = Filter;
    }
    if (!InitialDir.isEmpty() && !again)
        dialog->setDirectory(InitialDir);
    if (!Title.isEmpty())
        dialog->setWindowTitle(Title);
    if (kind == Save && !ProposedName.isEmpty() && !again)
        dialog->selectFile(ProposedName);
    const int result = dialog->exec();
    // A list of completions still open when the name was taken would stay over the
    // window and swallow the next click.
    for (QCompleter *completer : dialog->findChildren<QCompleter *>())
        if (completer->popup())
            completer->popup()->hide();
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return false;
    FileNames = dialog->selectedFiles();
    FileName = FileNames.first();
    // Counts from 1: the second filter is found at 1 and gives 2. An entry that is not found gives
    // -1 + 1 = 0, which is raised to 1.
    FilterIndex = std::max<int>(1, filterEntry(filters, dialog->selectedNameFilter()) + 1);
    return true;
}

static QWidget *messageOwner() { return QApplication::activeWindow(); }

// A box shown while a command keeps the window busy (a pattern error during the
// colouring) waits for the user: it shows the ordinary pointer, not the busy one.
static int execBox(QMessageBox &box)
{
    // Remembered before the box runs, so that the restore matches exactly the one cursor pushed
    // here on Qt's stack.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    return r;
}

void TDialogs::Message(const QString &text, bool error)
{
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon, AppTitle, text, QMessageBox::Ok,
                    messageOwner());
    execBox(box);
}

// With noByDefault, Enter and Escape both mean No, and closing the box does too. Otherwise closing
// it is told apart from No and returns Closed.
TAnswer TDialogs::Confirm(QWidget *owner, const QString &text, bool noByDefault)
{
    QMessageBox box(QMessageBox::Question, AppTitle, text, QMessageBox::Yes | QMessageBox::No, owner);
    // Without an escape button of its own the box would take No for Escape: a
    // closed box is no answer, so Escape presses a button that is never shown.
    QPushButton *closed = noByDefault ? nullptr : box.addButton(QMessageBox::Cancel);
    if (closed)
        closed->hide();
    box.setEscapeButton(noByDefault ? box.button(QMessageBox::No) : closed);
    if (noByDefault)
        box.setDefaultButton(QMessageBox::No);
    execBox(box);
    QAbstractButton *clicked = box.clickedButton();
    if (clicked && clicked == box.button(QMessageBox::Yes))
        return TAnswer::Yes;
    if (clicked && clicked == box.button(QMessageBox::No))
        return TAnswer::No;
    return TAnswer::Closed;
}

TAnswer Confirm(QWidget *owner, const QString &text, bool noByDefault)
{
    return Dialogs().Confirm(owner, text, noByDefault);
}

// A free path is granted without a question. For an existing file only an explicit Yes counts; No
// and Closed both refuse, which sends Execute back to the file dialog.
bool MayReplace(QWidget *owner, const QString &path)
{
    return !QFileInfo::exists(path) ||
           Confirm(owner, QStringLiteral("\"%1\" already exists.\nDo you want to replace it?").arg(QDir::toNativeSeparators(path)),
                   true) == TAnswer::Yes;
}
