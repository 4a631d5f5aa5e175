#include "app/Dialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "app/DocumentFiles.h"
#include "platform/Messages.h"
#include "velmora/Version.h"

const QString AppTitle = QStringLiteral(VELMORA_TITLE);

static TDialogScript *script = nullptr;

void SetDialogScript(TDialogScript *s) { script = s; }

TFileDialog::TFileDialog(QWidget *owner, Kind kind) : kind(kind), owner(owner) {}

TFileDialog::~TFileDialog() = default;

// "desc|pat|desc|pat" as Qt name filters; the description stays what the user reads.
static QStringList nameFilters(const QString &filter)
{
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
        const QString description = f.left(f.lastIndexOf(QLatin1String(" ("))).simplified();
        if (description == selected.simplified())
            return i;
    }
    return -1;
}

bool TFileDialog::Execute()
{
    for (bool again = false;; again = true) {
        if (!choose(again))
            return false;
        if (kind != Save)
            return true;
        if (!Extension.isEmpty()) {
            FileName = EnsureExtension(FileName, Extension);
            FileNames = QStringList{FileName};
        }
        // Checked on the name as it will be written, extension and all, which the
        // dialog's own question would not see.
        if (!ConfirmOverwrite || !QFileInfo::exists(FileName))
            return true;
        const QString text = QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(FileName));
        if (Confirm(owner, text, true) == TAnswer::Yes)
            return true;
    }
}

bool TFileDialog::choose(bool again)
{
    if (script && script->fileDialog) {
        FileNames.clear();
        const bool chosen = script->fileDialog(*this);
        if (chosen && FileNames.isEmpty())
            FileNames = QStringList{FileName};
        return chosen;
    }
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
    if (Filter != shownFilter) {
        dialog->setNameFilters(filters);
        shownFilter = Filter;
    }
    if (!InitialDir.isEmpty() && !again)
        dialog->setDirectory(InitialDir);
    if (!Title.isEmpty())
        dialog->setWindowTitle(Title);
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
    FilterIndex = std::max<int>(1, filterEntry(filters, dialog->selectedNameFilter()) + 1);
    return true;
}

static QWidget *messageOwner() { return QApplication::activeWindow(); }

// A box shown while a command keeps the window busy (a pattern error during the
// colouring) waits for the user: it shows the ordinary pointer, not the busy one.
static int execBox(QMessageBox &box)
{
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int r = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    return r;
}

void ShowMessage(const QString &text)
{
    if (script && script->message)
        return script->message(text, false);
    QMessageBox box(QMessageBox::NoIcon, AppTitle, text, QMessageBox::Ok, messageOwner());
    execBox(box);
}

QString ErrorReportText(const QString &text)
{
    if (text.isEmpty() || text.back() > QChar('.'))
        return text + '.';
    return text;
}

void ShowErrorReport(const QString &text)
{
    const QString shown = ErrorReportText(text);
    if (script && script->message)
        return script->message(shown, true);
    QMessageBox box(QMessageBox::Critical, AppTitle, shown, QMessageBox::Ok, messageOwner());
    execBox(box);
}

TAnswer Confirm(QWidget *owner, const QString &text, bool noByDefault)
{
    if (script && script->confirm)
        return script->confirm(text);
    QMessageBox box(QMessageBox::Question, AppTitle, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setEscapeButton(noByDefault ? QMessageBox::No : QMessageBox::NoButton);
    if (noByDefault)
        box.setDefaultButton(QMessageBox::No);
    const int r = execBox(box);
    if (box.clickedButton() == nullptr)
        return TAnswer::Closed;
    return r == QMessageBox::Yes ? TAnswer::Yes : r == QMessageBox::No ? TAnswer::No : TAnswer::Closed;
}
