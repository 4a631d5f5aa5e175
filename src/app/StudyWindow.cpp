/*
 * Joins a study to the main window: it reads and writes the study file, shows its documents in a
 * dock, remembers recent files and lays the start view over the window while no document is open.
 * The model holds the current study; a command copies it, alters the copy and passes it to change,
 * which writes the file first and updates the model only after that. The stamp of the file's last
 * read or write shows whether another program has touched it since. The study's code list waits
 * until a document is open and is then loaded from the event loop.
 */
#include "app/StudyWindow.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QSettings>
#include <QTimer>

#include "headless/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DocumentCommands.h"
#include "editor/DocumentFiles.h"
#include "app/DocumentsPane.h"
#include "app/StartView.h"
#include "app/Unit1.h"
#include "app/WindowState.h"
#include "formats/ImportedDocument.h"
#include "formats/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"
#include "study/Attributes.h"
#include "study/StudyDocuments.h"
#include "study/StudyFile.h"

namespace {

// The length of a stored list. Files that have since vanished still take up places in it, as they
// are left out on reading only.
constexpr int RecentCount = 8;
// Path of an INI file to use for the recent lists; while empty, the platform's usual settings
// store serves.
QString settingsFile;

// Opened afresh for each use, so a path given to SetSettingsFile counts from the next call on;
// what was set is written out at the latest when the object goes.
std::unique_ptr<QSettings> settings()
{
    if (!settingsFile.isEmpty())
        return std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}

// Leaves missing files out of the answer but not out of the settings: a file on a drive that is
// away for now shows up again later.
QStringList recentList(const char *key)
{
    QStringList list = settings()->value(QLatin1String(key)).toStringList();
    list.removeIf([](const QString &p) { return !QFileInfo(p).isFile(); });
    return list;
}

// Moves path to the front: A, B, C becomes C, A, B when C is used again. The path is made absolute
// first, so that one file reached in two ways does not take two places.
void remember(const char *key, const QString &path)
{
    auto s = settings();
    QStringList list = s->value(QLatin1String(key)).toStringList();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!list.isEmpty() && list.first() == absolute)
        return; // already the latest: rewriting the settings would change nothing
    list.removeAll(absolute);
    list.prepend(absolute);
    while (list.size() > RecentCount)
        list.removeLast();
    s->setValue(QLatin1String(key), list);
}

// The study's code list, as Code List reads it; none when there is none or it
// cannot be read (the check names it).
TTagArray codesOf(const TStudyFile &study)
{
    TTagArray codes;
    const QString path = study.Absolute(study.CodeList);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return codes;
    try {
        TIniFile ini(path);
        ReadTagList(ini, codes);
    } catch (...) {
        // The exception may have come halfway through the list; a part of it would give wrong
        // counts, so none is kept.
        codes.clear();
    }
    return codes;
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// What a file looked like at one moment, to be compared later. A missing file has size -1, which
// sets it apart from an empty one with 0; the size also catches a change that leaves the time as
// it was.
QPair<QDateTime, qint64> stampOf(const QString &path)
{
    const QFileInfo f(path);
    return {f.lastModified(), f.exists() ? f.size() : -1};
}

} // namespace

// The form is the parent and so deletes this object. The file dialogs are made once and kept, with
// their folders set before each use.
TStudyWindow::TStudyWindow(TForm1 &form) : QObject(&form), form(form)
{
    setObjectName(QStringLiteral("studyWindow"));
    studyOpen = std::make_unique<TFileDialog>(&form, TFileDialog::Open);
    studySave = std::make_unique<TFileDialog>(&form, TFileDialog::Save);
    documents = std::make_unique<TFileDialog>(&form, TFileDialog::Open);
    find = std::make_unique<TFileDialog>(&form, TFileDialog::Open);
    table = std::make_unique<TFileDialog>(&form, TFileDialog::Open);
    tableSave = std::make_unique<TFileDialog>(&form, TFileDialog::Save);
    studyOpen->Filter = StudyFilter;
    studyOpen->Title = QStringLiteral("Open study");
    studySave->Filter = StudyFilter;
    studySave->Extension = StudySuffix;
    studySave->ConfirmOverwrite = true;
    studySave->Title = QStringLiteral("New study");
    documents->Filter = DocumentFilter;
    documents->MultiSelect = true;
    documents->Title = QStringLiteral("Add documents to the study");
    table->Filter = QStringLiteral("Tables (*.csv;*.txt)|*.csv;*.txt|All files (*)|*");
    table->Title = QStringLiteral("Attributes table: the documents' file names, then their attributes");
    tableSave->Filter = QStringLiteral("Tables (*.csv)|*.csv");
    tableSave->Extension = QStringLiteral(".csv");
    tableSave->ConfirmOverwrite = true;
    tableSave->Title = QStringLiteral("Export attributes");

    model = new TStudyDocumentsModel(this);
    pane = new TDocumentsPane(model);
    pane->setObjectName(QStringLiteral("documentsPane"));
    dock = new QDockWidget(QStringLiteral("Documents"), &form);
    dock->setObjectName(QStringLiteral("dockDocuments"));
    dock->setWidget(pane);
    pane->setMinimumWidth(pane->fontMetrics().averageCharWidth() * 48);
    form.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->hide();
    // A dock can be given a width only once it is shown. The first time it gets a third of the
    // window; after that the flag leaves the user's own width alone.
    connect(dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible && !paneSized) {
            paneSized = true;
            this->form.resizeDocks({dock}, {this->form.width() / 3}, Qt::Horizontal);
        }
    });
    connect(pane, &TDocumentsPane::DocumentActivated, this, &TStudyWindow::openRow);
    connect(pane, &TDocumentsPane::AttributeAsked, this, &TStudyWindow::addAttribute);
    // The model already holds the edit when this comes, so the slot has just the file to write.
    connect(model, &TStudyDocumentsModel::Edited, this, &TStudyWindow::saveEdited);
    connect(&form.Editor(), &TRichEdit::Changed, this, &TStudyWindow::markUnsaved);
    // Files changed by another program while the user was away are marked and counted anew.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && model->HasStudy()) {
            // Before the disk check, so that the check goes over the documents the file lists now.
            ReadAgainIfChanged();
            model->CheckDisk();
        }
    });

    // Lies over the central widget and is placed by hand: the event filter below makes it follow
    // its parent's size.
    start = new TStartView(form.centralWidget());
    start->setObjectName(QStringLiteral("startView"));
    form.centralWidget()->installEventFilter(this);
    connect(start, &TStartView::OpenFile, &form, &TForm1::btnOpenClick);
    connect(start, &TStartView::NewStudy, this, &TStudyWindow::newStudy);
    connect(start, &TStartView::OpenStudy, this, &TStudyWindow::openStudy);
    // The samples lie where Open File starts (copied there when the program's
    // folder cannot be written).
    connect(start, &TStartView::TrySample, &form, [this] {
        QStringList samples;
        for (const QString &name : SampleFiles())
            samples << QDir(StartDir()).filePath(name);
        this->form.OpenFiles(samples);
    });
    connect(start, &TStartView::OpenRecent, this, [this](const QString &path) {
        // The start view sends studies and documents by one signal; the path decides which it is.
        if (IsStudyPath(path))
            OpenStudyFile(path);
        else
            this->form.OpenDocumentFile(path);
    });
    // Needs the dock, the pane and the model made above: it takes the dock's toggle action, fills
    // the pane's bar and asks the model whether a study is open.
    createActions();
    updateStart();
}

TStudyWindow::~TStudyWindow() = default;

// Null without a study. Otherwise it points at the model's own study, so commands copy it before
// they change anything.
const TStudyFile *TStudyWindow::Study() const { return model->HasStudy() ? &model->Study() : nullptr; }

void TStudyWindow::SetSettingsFile(const QString &path) { settingsFile = path; }
QStringList TStudyWindow::RecentStudies() { return recentList("recentStudies"); }
QStringList TStudyWindow::RecentDocuments() { return recentList("recentDocuments"); }

void TStudyWindow::createActions()
{
    // Makes a command that runs inside RunCommand. Adding the action to the form lets its shortcut
    // work without a menu that holds it.
    const auto make = [this](const char *name, const QString &caption, void (TStudyWindow::*run)()) {
        auto *a = new QAction(caption, &form);
        a->setObjectName(QLatin1String(name));
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, run] { RunCommand([&] { (this->*run)(); }); });
        form.addAction(a);
        return a;
    };
    actNew = make("actNewStudy", QStringLiteral("New Study\u2026"), &TStudyWindow::newStudy);
    actOpen = make("actOpenStudy", QStringLiteral("Open Study\u2026"), &TStudyWindow::openStudy);
    actAdd = make("actAddDocuments", QStringLiteral("Add Documents\u2026"), &TStudyWindow::addDocuments);
    actRemove = make("actRemoveDocuments", QStringLiteral("Remove from Study"), &TStudyWindow::removeDocuments);
    actImport = make("actImportAttributes", QStringLiteral("Import Attributes Table\u2026"), &TStudyWindow::importAttributes);
    actExport = make("actExportAttributes", QStringLiteral("Export Attributes Table\u2026"), &TStudyWindow::exportAttributes);
    const struct {
        QAction *action;
        Qt::Key key;
    } keys[] = {{actNew, Qt::Key_N}, {actOpen, Qt::Key_O}, {actAdd, Qt::Key_D}, {actRemove, Qt::Key_X},
                {actImport, Qt::Key_I}, {actExport, Qt::Key_E}};
    for (const auto &k : keys)
        k.action->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | k.key));
    // The dock's own action, whose tick follows the dock also when the user closes it by its title
    // bar.
    actPane = dock->toggleViewAction();
    actPane->setObjectName(QStringLiteral("actDocumentsPane"));
    actPane->setText(QStringLiteral("Documents Pane"));
    actPane->setShortcut(QKeySequence(Qt::Key_F7));
    actPane->setShortcutContext(Qt::WindowShortcut);
    form.addAction(actPane);

    recent = new QMenu(QStringLiteral("Recent Studies"), &form);
    recent->setObjectName(QStringLiteral("mnuRecentStudies"));
    connect(recent, &QMenu::aboutToShow, this, &TStudyWindow::fillRecentMenu);
    fillRecentMenu();
    // Its key shows the list where the window is.
    QAction *showRecent = recent->menuAction();
    showRecent->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    showRecent->setShortcutContext(Qt::WindowShortcut);
    form.addAction(showRecent);
    connect(showRecent, &QAction::triggered, this, [this] {
        fillRecentMenu();
        if (recent->isEnabled())
            recent->popup(form.mapToGlobal(form.rect().center()));
    });
    if (auto *file = form.findChild<QMenu *>(QStringLiteral("mnuFile"))) {
        // After Open File and Save, before Quit.
        QAction *before = nullptr;
        for (QAction *a : file->actions())
            if (a->isSeparator()) {
                before = a;
                break;
            }
        // The separator goes in first, so the study commands end up between it and the old one. If
        // the menu has no separator, before is null and Qt appends them all at the end.
        QAction *gap = file->insertSeparator(before);
        file->insertActions(before, {actNew, actOpen, actAdd, actRemove});
        file->insertMenu(before, recent);
        Q_UNUSED(gap);
    }
    // The same action objects go into both menus and the pane's bar, so enabling or disabling one
    // shows in all these places.
    for (const char *name : {"mnuStudy", "mnuStudyBar"})
        if (auto *study = form.findChild<QMenu *>(QLatin1String(name))) {
            study->addSeparator();
            study->addActions({actPane, actImport, actExport});
        }
    // Short captions on the pane's narrow bar; the menus say it whole.
    const struct {
        QAction *action;
        const char *caption;
    } shortly[] = {{actAdd, "Add…"}, {actRemove, "Remove"}, {actImport, "Import…"}, {actExport, "Export…"}};
    // Tool buttons show the icon text, while menus keep showing the full text.
    for (const auto &s : shortly)
        s.action->setIconText(QString::fromUtf8(s.caption));
    pane->AddActions({actAdd, actRemove, actImport, actExport});
    enableCommands();
}

// New and Open are left out, as they need no study. To be called after each step that may open or
// replace the study.
void TStudyWindow::enableCommands()
{
    const bool open = model->HasStudy();
    for (QAction *a : {actAdd, actRemove, actImport, actExport})
        a->setEnabled(open);
}

// Built anew from the settings, so studies used since then appear and deleted ones drop out.
void TStudyWindow::fillRecentMenu()
{
    recent->clear();
    const QStringList studies = RecentStudies();
    for (const QString &p : studies) {
        QAction *a = recent->addAction(QFileInfo(p).fileName(), this, [this, p] { OpenStudyFile(p); });
        a->setToolTip(native(p));
    }
    recent->setEnabled(!studies.isEmpty());
}

// Watches the central widget to keep the start view as large as it is. The event is passed on, so
// the widget still handles its own resizing.
bool TStudyWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: while the window is taken down its central widget still sends
    // events, and the window is no longer one to ask.
    if (event->type() == QEvent::Resize && start && watched == start->parentWidget())
        start->setGeometry(start->parentWidget()->rect());
    return QObject::eventFilter(watched, event);
}

void TStudyWindow::updateStart()
{
    const bool none = form.State().DocumentPath().isEmpty();
    // The lists are read and the view is placed only when it is about to show; it is raised
    // because it shares its parent with the document's widgets.
    if (none) {
        start->SetRecent(RecentStudies(), RecentDocuments());
        start->setGeometry(form.centralWidget()->rect());
        start->raise();
    }
    start->setVisible(none);
}

// Writes a study holding the open document and the loaded code list, as far as there are any.
void TStudyWindow::newStudy()
{
    const QString document = form.State().DocumentPath();
    studySave->InitialDir = document.isEmpty() ? StartDir() : SaveDir(document);
    if (!studySave->Execute())
        return;
    TStudyFile study;
    study.Header << QStringLiteral("# A Velmora study");
    study.FilePath = QFileInfo(studySave->FileName).absoluteFilePath();
    // What is open now is where the study starts.
    if (TagIniFile && !TagIniFile->FileName().isEmpty())
        study.CodeList = study.Stored(TagIniFile->FileName());
    if (!document.isEmpty())
        study.AddDocument(document);
    WriteStudy(study, study.FilePath);
    // Read back from the file rather than handed over, so a new study gets its stamp, its place in
    // the recent list and its dock in the same way as an old one.
    OpenStudyFile(study.FilePath);
}

void TStudyWindow::openStudy()
{
    studyOpen->InitialDir = Study() ? Study()->Folder() : StartDir();
    if (studyOpen->Execute())
        OpenStudyFile(studyOpen->FileName);
}

// Opens the study even when files of it are missing: the user may look for them first, and what
// stays missing remains listed under its old path.
void TStudyWindow::OpenStudyFile(const QString &path)
{
    RunCommand([&] {
        QStringList problems;
        TStudyFile study = ReadStudy(path, &problems);
        // Taken before any repair below: write compares the file with this stamp, and one left
        // from an earlier study would make it ask about a change that nobody made.
        studyStamp = stampOf(study.FilePath);
        if (!problems.isEmpty())
            ShowMessage(QStringLiteral("These lines of the study \"%1\" were not understood; they are kept as they "
                                       "are:\n%2")
                            .arg(native(path), problems.join(u'\n')));
        // Looks for the listed documents and the code list on disk.
        const TStudyCheck check = CheckStudy(study);
        if (!check.Ok()) {
            // One question: what is missing, and whether to find it.
            if (Confirm(&form, DescribeCheck(study, check) +
                                   QStringLiteral("\nThe rest of the study opens. Find the missing files now? The "
                                                  "study then keeps where they are.")) == TAnswer::Yes) {
                // found: some path was replaced, so the study must be written. going: no dialog
                // was cancelled yet. With three documents missing, finding the first and
                // cancelling at the second keeps the first, leaves the other two and skips the
                // question about the code list.
                bool found = false, going = true;
                find->InitialDir = study.Folder();
                for (const QString &missing : check.MissingDocuments) {
                    find->Filter = DocumentFilter;
                    find->Title = QStringLiteral("Where is \"%1\"?").arg(QFileInfo(missing).fileName());
                    if (!(going = find->Execute()))
                        break;
                    // Files that moved together often lie together, so the next search starts
                    // where this one ended.
                    find->InitialDir = FolderPart(find->FileName);
                    // All entries with the missing path get the new one, not just the first.
                    for (TStudyDocument &d : study.Documents)
                        if (d.Path == missing)
                            d.Path = study.Stored(find->FileName);
                    found = true;
                }
                if (going && check.CodeListMissing) {
                    find->Filter = CodeListFilter;
                    find->Title = QStringLiteral("Where is the code list \"%1\"?").arg(QFileInfo(study.CodeList).fileName());
                    if (find->Execute()) {
                        study.CodeList = study.Stored(find->FileName);
                        found = true;
                    }
                }
                // One write for all the files found, and before the model gets the study, so that
                // both hold the same paths.
                if (found)
                    write(study);
            }
        }
        model->SetStudy(study, codesOf(study));
        // After SetStudy, as the mark for the open document belongs to a row of the new study.
        // shownUnsaved is set along with it, for markUnsaved compares with what the model was last
        // told.
        model->SetOpenDocument(form.State().DocumentPath(), form.State().Unsaved());
        shownUnsaved = form.State().Unsaved();
        remember("recentStudies", study.FilePath);
        form.setWindowTitle(QStringLiteral("%1 - %2").arg(QFileInfo(study.FilePath).completeBaseName(), AppTitle));
        dock->show();
        enableCommands();
        // The list is due but not loaded yet. Without an open document it stays due, and
        // DocumentOpened picks it up.
        codeListPending = !study.CodeList.isEmpty();
        // Put off to the event loop, so that this command has ended before OpenFiles starts
        // another piece of work.
        if (!form.State().DocumentPath().isEmpty())
            QTimer::singleShot(0, this, &TStudyWindow::loadStudyCodeList);
        updateStart();
    });
}

// Loads the study's code list once after the study was opened. The conditions are tested anew, as
// things may have changed between the timer's start and this call.
void TStudyWindow::loadStudyCodeList()
{
    const TStudyFile *study = Study();
    if (!codeListPending || !study || form.State().DocumentPath().isEmpty())
        return;
    // Cleared before the tests below: a list that is missing or loaded already is not tried again
    // with each further document.
    codeListPending = false;
    const QString list = study->Absolute(study->CodeList);
    if (!QFileInfo(list).isFile())
        return;
    // Loaded already: the coding stays as it is.
    if (TagIniFile && QFileInfo(TagIniFile->FileName()) == QFileInfo(list) && form.State().HasCodeList())
        return;
    form.OpenFiles({list});
}

// Takes note of a document just opened: the recent list and the start view are updated with or
// without a study, the rest needs one.
void TStudyWindow::DocumentOpened(const QString &path)
{
    remember("recentDocuments", path);
    updateStart();
    if (!model->HasStudy())
        return;
    model->SetOpenDocument(path, false);
    shownUnsaved = false;
    // Opening the study left its code list waiting for a document; now there is one.
    if (codeListPending)
        QTimer::singleShot(0, this, &TStudyWindow::loadStudyCodeList);
}

// Tells the model only when the state flips: the first letter typed into a saved document reaches
// it, the following ones do not.
void TStudyWindow::markUnsaved()
{
    const bool unsaved = form.State().Unsaved();
    if (!model->HasStudy() || unsaved == shownUnsaved)
        return;
    shownUnsaved = unsaved;
    model->SetOpenDocument(form.State().DocumentPath(), unsaved);
}

// from is the path the document had before the save, to the one it has now; after a plain Save
// they are the same file and the study's list stays as it is.
void TStudyWindow::DocumentSaved(const QString &from, const QString &to)
{
    remember("recentDocuments", to);
    if (!model->HasStudy())
        return;
    shownUnsaved = false;
    model->SetOpenDocument(to, false);
    TStudyFile study = model->Study();
    // Below 0 when the study does not list the document. The conditions that follow are tried in
    // order, so the question appears only for a listed document saved as another file that is not
    // in the study yet, and not for an imported one.
    const int at = study.IndexOf(from);
    // An imported document's coding lives on in the RTF it is saved as; a transcript
    // saved under a new name (coded and saved as RTF, say) may be a copy, so the
    // study is offered the saved file in its place.
    const bool moved = at >= 0 && QFileInfo(from) != QFileInfo(to) && study.IndexOf(to) < 0 &&
                       (IsImportedDocumentPath(from) ||
                        Confirm(&form, QStringLiteral("The study lists \"%1\". Put the saved \"%2\" in its place?")
                                           .arg(QFileInfo(from).fileName(), QFileInfo(to).fileName())) == TAnswer::Yes);
    if (moved) {
        study.Documents[at].Path = study.Stored(to);
        // Keeps where the document came from: talk.docx saved as talk.rtf leaves the RTF as the
        // path and the Word file as the origin.
        study.Documents[at].Origin = study.Stored(from);
        change(study);
        // Told again, because the first call came while the row still had the old path.
        model->SetOpenDocument(to, false);
    }
    // Done whether or not the entry moved: the saved text may hold other codes than the ones
    // counted before.
    model->Recount(to);
}

// A study without a code list adopts the first one loaded. One that names a list keeps it,
// whatever else is loaded meanwhile.
void TStudyWindow::CodeListLoaded(const QString &path)
{
    if (!model->HasStudy() || !model->Study().CodeList.isEmpty() || path.isEmpty())
        return;
    TStudyFile study = model->Study();
    study.CodeList = study.Stored(path);
    change(study);
    // Its documents are counted with it now.
    model->SetCodes(codesOf(study));
}

// Writes the study's file; false when the user would rather keep the changes found there. A file
// that has vanished is written again without a question, as there is nothing in it to lose.
bool TStudyWindow::write(TStudyFile &study)
{
    // The file changed since this window read or wrote it (by hand, or by another
    // program): those changes are not written over without asking.
    if (stampOf(study.FilePath) != studyStamp && QFileInfo::exists(study.FilePath) &&
        Confirm(&form,
                QStringLiteral("The study's file \"%1\" changed since it was read. Write this change over it? No: "
                               "the study is read again from the file, without this change.")
                    .arg(native(study.FilePath)),
                true) != TAnswer::Yes) {
        // An empty stamp equals that of no existing file, so the next call is bound to read.
        studyStamp = {};
        ReadAgainIfChanged();
        return false;
    }
    WriteStudy(study, study.FilePath);
    // Without the new stamp this very write would look like another program's change the next
    // time.
    studyStamp = stampOf(study.FilePath);
    return true;
}

// Follows changes made to the file outside this window. A file that is gone leaves the study in
// memory untouched.
void TStudyWindow::ReadAgainIfChanged()
{
    if (!model->HasStudy())
        return;
    const QString path = model->Study().FilePath;
    if (stampOf(path) == studyStamp || !QFileInfo::exists(path))
        return;
    try {
        const TStudyFile fresh = ReadStudy(path);
        // Compared before ChangeStudy replaces the model's study, which would make the two the
        // same.
        const bool otherCodes = fresh.CodeList != model->Study().CodeList;
        // Set only after the reading went well: if ReadStudy throws, the old stamp stays, still
        // differs from the file, and the next look tries again.
        studyStamp = stampOf(path);
        model->ChangeStudy(fresh);
        // Done only for another code list, as new codes mean counting the documents anew.
        if (otherCodes)
            model->SetCodes(codesOf(fresh));
        enableCommands();
    } catch (const std::exception &) {
        // A file that cannot be read now (half written by an editor, say) is read
        // at the next look; the study stays as it was.
    }
}

// The way a command's altered copy becomes the current study. It is taken by value, since write
// may read the file again and replace the model's study while this one is in use. If the write is
// declined or throws, the model does not get the copy.
void TStudyWindow::change(TStudyFile study)
{
    if (!write(study))
        return;
    model->ChangeStudy(study);
    enableCommands();
}

void TStudyWindow::ChangeStudy(const TStudyFile &study) { change(study); }

// The edit is in the model already, so it is not handed back as in change. If the user declines to
// write over a changed file, the study read again replaces the edit.
void TStudyWindow::saveEdited()
{
    TStudyFile study = model->Study();
    RunCommand([&] { write(study); });
}

void TStudyWindow::addDocuments()
{
    const TStudyFile *open = Study();
    if (!open)
        return;
    TStudyFile study = *open;
    documents->InitialDir = study.Folder();
    if (!documents->Execute())
        return;
    for (const QString &chosen : documents->FileNames) {
        // A Word, OpenDocument or PDF file that has been coded enters as the RTF
        // that Save wrote beside it.
        const QString rtf = QFileInfo(chosen).dir().filePath(QFileInfo(chosen).completeBaseName() + ".rtf");
        if (IsImportedDocumentPath(chosen) && QFileInfo(rtf).isFile())
            study.AddDocument(rtf, chosen);
        else
            study.AddDocument(chosen);
    }
    // Once after the loop, so that many chosen documents make one write and at most one question.
    change(study);
}

void TStudyWindow::removeDocuments()
{
    const TStudyFile *open = Study();
    if (!open)
        return;
    QStringList paths = pane->SelectedPaths();
    // With nothing selected in the pane, the open document is meant, provided the study lists it.
    if (paths.isEmpty() && open->IndexOf(form.State().DocumentPath()) >= 0)
        paths << form.State().DocumentPath();
    if (paths.isEmpty())
        return ShowMessage(QStringLiteral("Choose the documents to remove in the documents pane."));
    TStudyFile study = *open;
    // Each index is looked up just before its removal, because every removal shifts the entries
    // behind it.
    for (const QString &p : paths)
        if (const int i = study.IndexOf(p); i >= 0)
            study.Documents.removeAt(i);
    // The files stay where they are: only the study forgets them.
    change(study);
}

void TStudyWindow::addAttribute(const QString &name)
{
    // This comes from the pane's signal and not from an action made in createActions, so it needs
    // a RunCommand of its own.
    RunCommand([&] {
        const TStudyFile *open = Study();
        if (!open)
            return;
        if (const QString problem = AttributeNameProblem(name); !problem.isEmpty())
            return ShowMessage(problem);
        TStudyFile study = *open;
        // False means the name is taken; the copy is then dropped and the file is not written.
        if (!study.AddAttribute(name))
            return ShowMessage(QStringLiteral("The study has an attribute \"%1\" already.").arg(name));
        change(study);
    });
}

void TStudyWindow::importAttributes()
{
    const TStudyFile *open = Study();
    if (!open)
        return;
    table->InitialDir = open->Folder();
    if (!table->Execute())
        return;
    TStudyFile study = *open;
    QStringList problems;
    // Fills the copy and collects what did not fit; taken is the number of documents told to the
    // user below, with the problems after it.
    const int taken = ImportAttributes(study, ReadAttributeTable(table->FileName), &problems);
    change(study);
    QString text = QStringLiteral("%1 of the study's %2 documents got attributes from \"%3\".")
                       .arg(taken)
                       .arg(study.Documents.size())
                       .arg(native(table->FileName));
    if (!problems.isEmpty())
        text += u'\n' + problems.join(u'\n');
    ShowMessage(text);
}

void TStudyWindow::exportAttributes()
{
    const TStudyFile *open = Study();
    if (!open)
        return;
    tableSave->InitialDir = open->Folder();
    // A study file called talks proposes "talks attributes.csv".
    tableSave->ProposedName = QFileInfo(open->FilePath).completeBaseName() + QStringLiteral(" attributes.csv");
    if (!tableSave->Execute())
        return;
    // A name typed without the suffix gets it here, and the message below names the path really
    // written.
    const QString path = EnsureExtension(tableSave->FileName, QStringLiteral(".csv"));
    WriteWholeFile(path, AttributeTableCsv(AttributesOf(*open)));
    ShowMessage(QStringLiteral("Wrote the attributes of %1 documents to \"%2\".").arg(open->Documents.size()).arg(native(path)));
}

void TStudyWindow::openRow(const QString &path)
{
    RunCommand([&] {
        // The document is open already: it just gets the focus. Opening it again would read it
        // from disk, without the coding not saved yet.
        if (QFileInfo(path) == QFileInfo(form.State().DocumentPath())) {
            form.FocusEditor();
            return;
        }
        // As Open File does: unsaved coding is asked about first.
        if (KeepsUnsavedWork(form))
            return;
        form.OpenDocumentFile(path);
    });
}
