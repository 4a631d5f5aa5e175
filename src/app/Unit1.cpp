/*
 * Builds the main window around the text editor and wires its actions, menus, docks and keys to
 * command functions that take the window itself as their argument. A code list reaches the views
 * through ShowCodeList, which rebuilds the coding panel, the context menu and the code keys in
 * that order, and CodeListReady then enables the commands that need a list. A code is chosen by
 * its index in Tags, from a button, a menu item, a key or the picker, and ends in
 * CodeSelectionCommand; lastCode remembers it for repeating. Opening files, dropping them and
 * jumping to a segment lead to the same document command, with unsaved work asked about first on a
 * drop or a jump. Closing runs the prompt, lets go of the list data and then stores the layout.
 */
#include "app/Unit1.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QHelpEvent>
#include <QTextCursor>
#include <QToolTip>
#include <QTreeView>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/About.h"
#include "app/MemoCommands.h"
#include "editor/MemoMarks.h"
#include "app/CodePicker.h"
#include "app/SegmentsPane.h"
#include "app/SpeakersPane.h"
#include "app/ChartsPane.h"
#include "headless/CommandLine.h"
#include "editor/Backup.h"
#include "app/CodeChangeCommands.h"
#include "app/CodingCommands.h"
#include "app/Dialogs.h"
#include "app/DocumentCommands.h"
#include "app/ExchangeCommands.h"
#include "app/PseudonymCommands.h"
#include "app/FindDialog.h"
#include "app/Resources.h"
#include "app/StatisticsCommand.h"
#include "app/QueryCommands.h"
#include "app/StudyCommands.h"
#include "app/StudyWindow.h"
#include "app/TagViews.h"
#include "app/WindowState.h"
#include "editor/EditorMemos.h"
#include "platform/Memos.h"
#include "platform/Messages.h"
#include "editor/RichEdit.h"
#include "platform/Strings.h"
#include "stats/Statistics.h"
#include "ui_Unit1.h"

// Holds the first window constructed; later ones leave it alone, and it goes back to null when
// that first window is destroyed.
TForm1 *Form1 = nullptr;

// The create calls depend on each other's results. The docks and the picker must exist before
// createCommandBar puts their actions in mnuStudy, createKeyboardRoutes walks mnuStudy, and
// createMenuBar comes last because it moves the command keys assigned so far to menu items.
// Calling one earlier would use pointers that are not set yet or miss keys.
TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    EnsureResources();
    ui->setupUi(this);
    setWindowTitle(AppTitle);
    createStatusBar();
    createActions();
    createCodingAids();
    createCommandBar();
    createKeyboardRoutes();
    createMenuBar();

    // Until a code list is loaded the document is shown but cannot be edited: keep
    // it as readable as an enabled editor.
    QPalette pal = ui->rdtText->palette();
    // Copies the active background and text colours into the disabled group; the other roles keep
    // their usual greyed look.
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    ui->rdtText->setPalette(pal);

    // The coding panel never takes the focus from the editor: a click on it codes.
    for (QWidget *w : {static_cast<QWidget *>(ui->plTag), static_cast<QWidget *>(ui->plTagScroll),
                       ui->plTagScroll->viewport(), static_cast<QWidget *>(ui->tbrTag)})
        w->setFocusPolicy(Qt::NoFocus);
    // Stays hidden until CodeListReady shows it for the first list and gives it a height.
    ui->plTag->hide();
    // With factors 0 and 1 the editor takes the height gained when the window grows, while the
    // coding panel keeps its own.
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    // Handle 1 is the one between the two panes; a splitter's handle 0 exists but is not shown.
    ui->Splitter1->handle(1)->setCursor(Qt::SizeVerCursor);

    // Files dropped anywhere on the window, the editor included, reach dropEvent:
    // the editor itself would insert their names as text.
    setAcceptDrops(true);
    // Mouse, drop and tooltip events of a scrolling editor arrive at its viewport, so the filter
    // has to sit there and not on the editor itself.
    ui->rdtText->viewport()->installEventFilter(this);
    // Made after the menus, since its commands go into them. The second GiveAccelerators pass
    // below leaves captions that already have a letter untouched and so only serves the newcomers.
    studyWindow = new TStudyWindow(*this);
    // The study's commands joined the menus after their letters were given.
    for (QAction *menu : menuBar()->actions())
        if (menu->menu())
            GiveAccelerators(*menu->menu());
    // After every dock is made, so that each finds its place.
    restoreLayout();
    if (!Form1)
        Form1 = this;
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

// Comes first in the constructor because it makes state, which the backup handler, the segments
// pane's document name and the unsaved mark read later on.
void TForm1::createStatusBar()
{
    state = std::make_unique<TWindowState>(ui->StatusBar1);
    progress = new QProgressBar(ui->StatusBar1);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setMaximumWidth(160);
    progress->setTextVisible(true);
    progress->hide();
    ui->StatusBar1->addPermanentWidget(progress);
    lblEncoding = new QLabel(ui->StatusBar1);
    lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
    lblEncoding->setFrameShape(QFrame::StyledPanel);
    lblEncoding->setFrameShadow(QFrame::Sunken);
    lblEncoding->setContentsMargins(4, 0, 4, 0);
    // SetEncoding shows the label once it has a name to display.
    lblEncoding->hide();
    // At least as wide as the longest usual name, so the path beside it does not
    // move; a longer name widens it, so that it is never cut.
    int width = 0;
    // Measures in the label's own font, so the width follows the user's font settings. Of the 16
    // pixels added below, 8 are the left and right margins of 4 each; the rest leaves room for the
    // frame.
    for (const char *name : {"UTF-8 (BOM)", "UTF-16LE", "UTF-16BE", "GB18030", "SHIFT_JIS", "ISO-8859-15", "WINDOWS-1252", "RTF"})
        width = std::max(width, lblEncoding->fontMetrics().horizontalAdvance(QLatin1String(name)));
    lblEncoding->setMinimumWidth(width + 16);
    // Also while a report or a dialog has the focus.
    lblEncoding->setAttribute(Qt::WA_AlwaysShowToolTips);
    ui->StatusBar1->addPermanentWidget(lblEncoding);
    // A floor of 19 pixels: a size hint of 24 gives 24, a hint of 15 gives 19.
    ui->StatusBar1->setFixedHeight(std::max(19, ui->StatusBar1->sizeHint().height()));
}

// Makes the actions and helpers that the later create methods refer to. buildPopMenu comes after
// createClipboardActions and createMemoActions because editItems returns the pointers those two
// fill in.
void TForm1::createActions()
{
    // One handler serves both the panel's buttons and the menu's items; the sender it is given is
    // what actionTagExecute turns into an index.
    executeTag = [this](QObject *sender) { actionTagExecute(sender); };
    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    actUndo = new QAction(QStringLiteral("Undo"), this);
    actUndo->setObjectName(QStringLiteral("actUndo"));
    actUndo->setShortcut(QKeySequence::Undo);
    actRedo = new QAction(QStringLiteral("Redo"), this);
    actRedo->setObjectName(QStringLiteral("actRedo"));
    actRedo->setShortcut(QKeySequence::Redo);
    for (QAction *a : {actUndo, actRedo}) {
        a->setEnabled(false);
        a->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action belongs to a widget, so these are added to the
        // window as well as to the menus.
        addAction(a);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here; the timer starts in CodeListReady.
    Timer1->setInterval(backupIntervalMs);
    backup = new TBackup(ui->rdtText->document(), ui->rdtText->Overlay(), this);
    backup->setObjectName(QStringLiteral("Backup"));
    // Clears the status word only if it still says backup, so a word that something else has set
    // in the meantime stays. A failure is reported through warnBackupOnce, with the path and the
    // reason of this attempt.
    connect(backup, &TBackup::Finished, this, [this](bool ok) {
        if (state->StateWord() == QLatin1String("backup"))
            state->SetStateWord(QString());
        if (!ok)
            warnBackupOnce(backup->Target(), backup->LastError());
    });
    openDialog = std::make_unique<TFileDialog>(this, TFileDialog::Open);
    saveDialog = std::make_unique<TFileDialog>(this, TFileDialog::Save);
    FindDialog1 = new TFindDialog(this);
    FindDialog1->setObjectName(QStringLiteral("FindDialog1"));

    TRichEdit *rdtText = ui->rdtText;
    connect(ui->btnOpen, &QAction::triggered, this, &TForm1::btnOpenClick);
    connect(ui->btnLoadTag, &QAction::triggered, this, &TForm1::btnLoadTagClick);
    connect(ui->btnAutoTag, &QAction::triggered, this, &TForm1::btnAutoTagClick);
    connect(ui->btnSaveAs, &QAction::triggered, this, &TForm1::btnSaveAsClick);
    connect(ui->btnStat, &QAction::triggered, this, &TForm1::btnStatClick);
    connect(ui->btnSearch, &QAction::triggered, this, &TForm1::btnSearchClick);
    connect(ui->btnAbout, &QAction::triggered, this, &TForm1::btnAboutClick);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(rdtText, &TRichEdit::Changed, this, &TForm1::rdtTextChange);
    connect(FindDialog1, &TFindDialog::FindNext, this, &TForm1::FindDialog1Find);
    connect(rdtText, &QWidget::customContextMenuRequested, this, &TForm1::popupMenu);
    connect(actUndo, &QAction::triggered, rdtText, &TRichEdit::Undo);
    connect(actRedo, &QAction::triggered, rdtText, &TRichEdit::Redo);
    // The document's own signals switch undo and redo, which start out disabled because a new
    // document has no history.
    connect(rdtText->document(), &QTextDocument::undoAvailable, actUndo, &QAction::setEnabled);
    connect(rdtText->document(), &QTextDocument::redoAvailable, actRedo, &QAction::setEnabled);
    createClipboardActions();
    createMemoActions();
    buildPopMenu({});

    // Shortcuts a desktop user expects; the captions stay as they are.
    ui->btnOpen->setShortcut(QKeySequence::Open);
    ui->btnSaveAs->setShortcut(QKeySequence::Save);
    ui->btnSearch->setShortcut(QKeySequence::Find);
    ui->btnSearch->setShortcutContext(Qt::WindowShortcut);
}

void TForm1::createClipboardActions()
{
    TRichEdit *e = ui->rdtText;
    // Each row holds a reference to the member pointer, so the assignment to item.action in the
    // loop fills actCut, actCopy and actPaste themselves. Adding a clipboard command means adding
    // a row and, for the context menu, an entry in editItems.
    const struct {
        QAction *&action;
        const char *name, *text;
        QKeySequence::StandardKey key;
        void (TRichEdit::*run)();
    } items[] = {
        {actCut, "actCut", "Cu&t", QKeySequence::Cut, &TRichEdit::cut},
        {actCopy, "actCopy", "&Copy", QKeySequence::Copy, &TRichEdit::copy},
        {actPaste, "actPaste", "&Paste", QKeySequence::Paste, &TRichEdit::paste},
    };
    for (const auto &item : items) {
        item.action = new QAction(QLatin1String(item.text), this);
        item.action->setObjectName(QLatin1String(item.name));
        item.action->setShortcut(item.key);
        // The editor's own keys: the pane's filter box keeps its own clipboard keys.
        item.action->setShortcutContext(Qt::WidgetShortcut);
        e->addAction(item.action);
        connect(item.action, &QAction::triggered, e, item.run);
    }
    // This signal follows the selection but not the clipboard's content or the editor's enabled
    // state. The Edit menu and popupMenu therefore refresh the three actions again just before
    // they show.
    connect(e, &QPlainTextEdit::copyAvailable, this, [this] { updateClipboardActions(); });
    updateClipboardActions();
}

// Copy depends on the selection alone, so text can still be copied from a disabled or read-only
// editor. Cut and paste also need an editor that accepts changes, and paste needs content the
// editor can take.
void TForm1::updateClipboardActions()
{
    TRichEdit *e = ui->rdtText;
    const bool selected = e->textCursor().hasSelection();
    const bool editable = e->isEnabled() && !e->isReadOnly();
    actCut->setEnabled(editable && selected);
    actCopy->setEnabled(selected);
    actPaste->setEnabled(editable && e->canPaste());
}

void TForm1::createCommandBar()
{
    QToolBar *bar = ui->tbrMenu;
    bar->setStyleSheet(QStringLiteral("QToolButton { min-width: 60px; min-height: 35px; }"));
    int gap = 0;
    // Gives the separators numbered names in bar order, ToolButton1, ToolButton2 and so on.
    for (QAction *a : bar->actions())
        if (a->isSeparator())
            a->setObjectName(QStringLiteral("ToolButton%1").arg(++gap));

    // The drop-down at the end of the command bar: commands over several documents
    // and exchange with other tools.
    mnuStudy = new QMenu(this);
    mnuStudy->setObjectName(QStringLiteral("mnuStudy"));
    ui->btnStudy->setMenu(mnuStudy);
    // Opens the menu on the press itself, without the delay or the separate arrow of the other
    // popup modes.
    if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(ui->btnStudy)))
        b->setPopupMode(QToolButton::InstantPopup);
    // These two come from createCodingAids, which must have run. The menu holds the same action
    // objects as the docks, so the check marks follow the panes however they are opened or closed.
    mnuStudy->addAction(actSegments);
    mnuStudy->addAction(dockCharts->toggleViewAction());
    mnuStudy->addSeparator();
    AddStudyCommands(*this, *mnuStudy);
    AddQueryCommands(*this, *mnuStudy);
    AddExchangeCommands(*this, *mnuStudy);
    AddPseudonymCommands(*this, *mnuStudy);
    // The bar never gets narrower than its buttons, whose captions would be cut.
    bar->setMinimumWidth(std::max(bar->minimumWidth(), bar->sizeHint().width()));
}

// Reuses existing actions wherever it can, so state and captions stay shared. Commands that also
// sit on the command bar are swapped at the end for items from menuItemFor, because a menu letter
// in a shared caption would show on the button too.
void TForm1::createMenuBar()
{
    // The same commands as the command bar, in the usual groups, for the keyboard.
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("mnuMain"));
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    file->addAction(ui->btnOpen);
    file->addAction(ui->btnSaveAs);
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("Quit"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("actQuit"));
    quit->setShortcut(QKeySequence::Quit);
    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    edit->addAction(actUndo);
    edit->addAction(actRedo);
    edit->addSeparator();
    edit->addAction(actCut);
    edit->addAction(actCopy);
    edit->addAction(actPaste);
    edit->addSeparator();
    edit->addAction(ui->btnSearch);
    connect(edit, &QMenu::aboutToShow, this, &TForm1::updateClipboardActions);
    QMenu *code = bar->addMenu(QStringLiteral("&Code"));
    code->setObjectName(QStringLiteral("mnuCode"));
    code->addAction(ui->btnLoadTag);
    code->addAction(actEditCodeList);
    code->addAction(ui->btnAutoTag);
    // Auto Code over some speakers' turns only (the respondents, say).
    auto *autoSpeakers = code->addAction(QStringLiteral("Auto Code for Speakers..."));
    autoSpeakers->setObjectName(QStringLiteral("actAutoCodeSpeakers"));
    autoSpeakers->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    autoSpeakers->setShortcutContext(Qt::WindowShortcut);
    autoSpeakers->setEnabled(ui->btnAutoTag->isEnabled());
    // Has no enabling code of its own: it copies the state of btnAutoTag once above and follows
    // its changes here.
    connect(ui->btnAutoTag, &QAction::enabledChanged, autoSpeakers, &QAction::setEnabled);
    connect(autoSpeakers, &QAction::triggered, this, [this] { AutoCodeForSpeakersCommand(*this); });
    code->addAction(dockSpeakers->toggleViewAction());
    code->addAction(ui->btnStat);
    code->addSeparator();
    code->addAction(actPicker);
    code->addAction(actLastCode);
    code->addSeparator();
    code->addAction(actMemo);
    code->addAction(actDocumentMemo);
    code->addAction(actMemos);
    code->addSeparator();
    AddCodeChangeCommands(*this, *code);
    // The drop-down's own menu stands behind btnStudy, whose caption it would take.
    QMenu *study = bar->addMenu(QStringLiteral("&Study"));
    study->setObjectName(QStringLiteral("mnuStudyBar"));
    // Shares the action objects of the drop-down but copies the list as it stands now; an action
    // added to mnuStudy later has to be added to this menu separately.
    study->addActions(mnuStudy->actions());
    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    help->addAction(ui->btnAbout);

    // The command bar keeps its captions: its commands stand in the menus as items
    // of their own, with an underlined letter, the same key and state.
    for (QAction *menu : bar->actions())
        for (QAction *a : menu->menu()->actions())
            if (ui->tbrMenu->actions().contains(a))
                menu->menu()->insertAction(a, menuItemFor(a)), menu->menu()->removeAction(a);
    // Has to follow the swap above. Run earlier, it would write the underlined letters into the
    // command bar's own captions, which the new items copy. Letters are unique within one menu,
    // not across the bar.
    for (QAction *menu : bar->actions())
        GiveAccelerators(*menu->menu());
    // Screen readers meet the menu bar first, as the eye does.
    bar->lower();
}

void TForm1::createCodingAids()
{
    // Every coded segment with its context, beside the editor; its place and size
    // are the user's.
    segmentsPane = new TSegmentsPane;
    segmentsPane->setObjectName(QStringLiteral("segmentsPane"));
    segmentsPane->SetEditor(ui->rdtText);
    // Hands over a function and not a list, so the memos are read from the editor whenever the
    // pane calls it and reflect the text at that moment.
    segmentsPane->SetMemoSource([this] {
        QList<TSegmentsModel::TMemoSpan> spans;
        for (const TMemoPlace &m : AllMemos(*ui->rdtText))
            spans.append({m.Index, m.Length, m.Memo.Text});
        return spans;
    });
    dockSegments = new QDockWidget(QStringLiteral("Segments"), this);
    dockSegments->setObjectName(QStringLiteral("dockSegments"));
    dockSegments->setWidget(segmentsPane);
    addDockWidget(Qt::RightDockWidgetArea, dockSegments);
    dockSegments->hide();
    actSegments = dockSegments->toggleViewAction();
    actSegments->setObjectName(QStringLiteral("actSegments"));
    actSegments->setText(QStringLiteral("Segments Pane"));
    actSegments->setShortcut(QKeySequence(Qt::Key_F8));
    // Browsing the rows keeps the keys in the pane; Escape goes back to the document.
    connect(segmentsPane, &TSegmentsPane::EditorWanted, this, &TForm1::FocusEditor);
    connect(segmentsPane, &TSegmentsPane::MoveToNewCodeWanted, this,
            [this](const QList<int> &rows) { MoveToNewCode(*this, *segmentsPane->Model(), rows); });
    segmentsPane->SetDocumentName([this] { return QFileInfo(state->DocumentPath()).fileName(); });
    connect(segmentsPane, &TSegmentsPane::DocumentSegmentActivated, this, &TForm1::openSegment);
    // At first a third of the window, so the document stays readable beside it.
    connect(dockSegments, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        // Applies to the first showing only; a window 1180 pixels wide gives the pane 393.
        // restoreLayout sets the flag when a saved state was restored, so that the user's own
        // width is not overwritten.
        if (visible && !segmentsPaneSized) {
            segmentsPaneSized = true;
            resizeDocks({dockSegments}, {width() / 3}, Qt::Horizontal);
        }
    });

    chartsPane = new TChartsPane;
    dockCharts = AddChartsDock(*this, chartsPane);
    speakersPane = new TSpeakersPane;
    speakersPane->SetEditor(ui->rdtText);
    dockSpeakers = AddSpeakersDock(*this, speakersPane);
    // Merging speaker labels edits the text outside normal typing, so the segments pane is told in
    // the same way as after any other command.
    connect(speakersPane, &TSpeakersPane::LabelsMerged, this, &TForm1::TextChangedByCommand);

    picker = new TCodePicker(this);
    picker->setObjectName(QStringLiteral("picker"));
    connect(picker, &TCodePicker::CodePicked, this, &TForm1::codeWith);
    actPicker = new QAction(QStringLiteral("Code Picker…"), this);
    actPicker->setObjectName(QStringLiteral("actPicker"));
    actPicker->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    connect(actPicker, &QAction::triggered, this, [this] {
        // The caret's rectangle is in viewport coordinates, hence the mapping to the screen before
        // the picker opens just under the caret's line.
        const QPoint caret = ui->rdtText->cursorRect().bottomLeft();
        picker->Popup(ui->rdtText->viewport()->mapToGlobal(caret));
    });
    actEditCodeList = new QAction(QStringLiteral("Edit Code List…"), this);
    actEditCodeList->setObjectName(QStringLiteral("actEditCodeList"));
    actEditCodeList->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    actEditCodeList->setEnabled(false);
    connect(actEditCodeList, &QAction::triggered, this, [this] { EditCodeListCommand(*this); });
    actLastCode = new QAction(QStringLiteral("Code with the Last Code Again"), this);
    actLastCode->setObjectName(QStringLiteral("actLastCode"));
    actLastCode->setShortcut(QKeySequence(Qt::Key_F4));
    // Reads lastCode when the key is pressed. Right after a list is loaded it is -1, which
    // codeWith turns away, so the key does nothing until a code has been used.
    connect(actLastCode, &QAction::triggered, this, [this] { codeWith(lastCode); });
    for (QAction *a : {actSegments, dockCharts->toggleViewAction(), actPicker, actLastCode, actEditCodeList}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // Coding needs a code list, as the coding panel does.
    actPicker->setEnabled(false);
    actLastCode->setEnabled(false);
}

// The three actions start disabled. UpdateCodeListCommand enables them once the document has a
// path, and CodeListReady enables them along with the coding commands.
void TForm1::createMemoActions()
{
    // Memos: notes on text and on the document.
    actMemo = new QAction(QStringLiteral("Memo\u2026"), this);
    actMemo->setObjectName(QStringLiteral("actMemo"));
    actMemo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    connect(actMemo, &QAction::triggered, this, [this] {
        // The selection is read when the action runs and passed as a start and a length; a length
        // of 0 means the caret's place.
        RunCommand([&] { MemoCommand(*this, ui->rdtText->SelStart(), ui->rdtText->SelLength()); });
        // Back to the document once the memo dialog has closed.
        activateWindow();
        FocusEditor();
    });
    actDocumentMemo = new QAction(QStringLiteral("Document Memo\u2026"), this);
    actDocumentMemo->setObjectName(QStringLiteral("actDocumentMemo"));
    actDocumentMemo->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_M));
    connect(actDocumentMemo, &QAction::triggered, this, [this] { RunCommand([&] { DocumentMemoCommand(*this); }); });
    actMemos = new QAction(QStringLiteral("Memos"), this);
    actMemos->setObjectName(QStringLiteral("actMemos"));
    actMemos->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(actMemos, &QAction::triggered, this, [this] { RunCommand([&] { MemosReportCommand(*this); }); });
    ui->rdtText->SetMemoMark(MemoMark());
    for (QAction *a : {actMemo, actDocumentMemo, actMemos}) {
        a->setEnabled(false);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
}

// The common route for the picker, the code keys and the repeat key. With five entries the indexes
// 0 to 4 pass, while -1, 5 or a disabled editor end here without touching lastCode.
void TForm1::codeWith(int index)
{
    if (index < 0 || index >= Tags.size() || !ui->rdtText->isEnabled())
        return;
    lastCode = index;
    CodeSelectionCommand(*this, index);
}

// Collects the keys that are already taken, each with a name for the message about clashes. It
// reads the window's actions and the menus' items, since createMenuBar has moved the command bar's
// keys to those items. The current code keys are left out, or a list would clash with itself.
QList<TCommandKey> TForm1::commandKeys() const
{
    QList<TCommandKey> keys;
    // Strips the accelerator mark and the ellipsis and adds quotes, so the picker's caption
    // becomes "Code Picker" in a message.
    const auto shownName = [](QString text) { return '"' + text.remove('&').remove(QChar(0x2026)) + '"'; };
    QList<QAction *> commands = actions();
    for (QAction *menu : menuBar()->actions()) {
        // Alt and a menu's letter open that menu.
        const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
        if (!mnemonic.isEmpty())
            keys.append({mnemonic, QStringLiteral("the %1 menu").arg(shownName(menu->text()))});
        if (menu->menu())
            commands << menu->menu()->actions();
    }
    // An action without a caption, such as the one that switches between editor and command bar,
    // is listed under its object name so that a clash with it can still be named.
    for (QAction *a : commands)
        if (!codeKeys.contains(a) && !a->isSeparator())
            for (const QKeySequence &k : a->shortcuts())
                keys.append({k, shownName(a->text().isEmpty() ? a->objectName() : a->text())});
    // The editor's own keys, which it would take before any window key.
    for (const auto &[standard, name] : {std::pair{QKeySequence::SelectAll, "Select All"},
                                         std::pair{QKeySequence::Delete, "Delete"}})
        for (const QKeySequence &k : QKeySequence::keyBindings(standard))
            keys.append({k, shownName(QLatin1String(name))});
    return keys;
}

// Must run after the panel and the context menu have been rebuilt, because it writes the keys into
// their buttons and items by entry index. Keys that CodeKeys refuses are gathered and reported in
// one message at the end.
void TForm1::rebuildCodeKeys(const TTagArray &list)
{
    // Deleting an action also takes it off the window, which frees its keys. The list is cleared
    // before commandKeys runs, as that method compares against it and must not meet deleted
    // pointers.
    qDeleteAll(codeKeys);
    codeKeys.clear();
    QList<TRefusedKey> refused;
    const QList<QList<QKeySequence>> keys = CodeKeys(list, commandKeys(), &refused);
    const QList<QWidget *> &buttons = ui->tbrTag->Buttons();
    const QList<QAction *> items = TagMenuItems(PopMenu);
    for (int i = 0; i < keys.size() && i < list.size(); ++i) {
        if (keys[i].isEmpty())
            continue;
        auto *key = new QAction(this);
        key->setObjectName(QStringLiteral("actCode%1").arg(i));
        key->setShortcuts(keys[i]);
        key->setShortcutContext(Qt::WindowShortcut);
        // The index is captured by value. It stays right because each new list passes through here
        // and replaces all the code keys.
        connect(key, &QAction::triggered, this, [this, i] { codeWith(i); });
        addAction(key);
        codeKeys << key;
        // The menu item and the button's hint show the keys.
        QStringList shown;
        for (const QKeySequence &k : keys[i])
            shown << k.toString(QKeySequence::NativeText);
        // The item shows the keys but should not compete for them: with two window-wide actions on
        // one key Qt finds it ambiguous and triggers neither. The narrower context leaves the key
        // to the action made above.
        if (i < items.size() && items[i])
            items[i]->setShortcuts(keys[i]), items[i]->setShortcutContext(Qt::WidgetShortcut);
        if (i < buttons.size())
            buttons[i]->setToolTip(PlainToolTip(TagHint(list[i]) + QStringLiteral("\nKey: ") +
                                                shown.join(QLatin1String(", "))));
    }
    // The list is loaded all the same: only the clashing keys are left out.
    if (!refused.isEmpty())
        ShowMessage(RefusedKeysMessage(refused));
}

// Runs between createCommandBar, which fills mnuStudy, and createMenuBar, which carries the keys
// set here over to the menu items. A key given to a command bar action after that would not reach
// its item.
void TForm1::createKeyboardRoutes()
{
    ui->btnLoadTag->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    ui->btnAutoTag->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    ui->btnStat->setShortcut(QKeySequence(Qt::Key_F9));
    ui->btnAbout->setShortcut(QKeySequence::HelpContents);
    // Every command's key works wherever the focus is in the window.
    for (QAction *a : {ui->btnOpen, ui->btnLoadTag, ui->btnAutoTag, ui->btnSaveAs, ui->btnStat, ui->btnSearch,
                       ui->btnAbout}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    for (QAction *a : mnuStudy->actions())
        if (!a->isSeparator()) {
            a->setShortcutContext(Qt::WindowShortcut);
            addAction(a);
        }

    // The context menu from the keyboard, at the caret.
    auto *menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("actContextMenu"));
    menuKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    // Limited to the editor's own focus, so the same keys in another pane do not open the editor's
    // menu.
    menuKey->setShortcutContext(Qt::WidgetShortcut);
    ui->rdtText->addAction(menuKey);
    connect(menuKey, &QAction::triggered, this,
            [this] { popupMenu(ui->rdtText->cursorRect().bottomLeft()); });
    // Tab types a tab in the document; F6 moves between the editor and the command bar.
    auto *area = new QAction(this);
    area->setObjectName(QStringLiteral("actSwitchArea"));
    area->setShortcut(QKeySequence(Qt::Key_F6));
    area->setShortcutContext(Qt::WindowShortcut);
    addAction(area);
    connect(area, &QAction::triggered, this, &TForm1::switchFocusArea);
    // Tab focus without click focus: the buttons can be reached by keyboard, while a mouse click
    // on one leaves the focus in the editor.
    for (QToolButton *b : ui->tbrMenu->findChildren<QToolButton *>())
        b->setFocusPolicy(Qt::TabFocus);

    // For screen readers: plain names and descriptions.
    ui->rdtText->setAccessibleName(QStringLiteral("Document"));
    ui->rdtText->setAccessibleDescription(
        QStringLiteral("The document's text with its coded segments; each segment stands between its code's tags."));
    ui->tbrMenu->setAccessibleName(QStringLiteral("Commands"));
    // Qt creates the overflow button itself under this internal name, so the lookup may find
    // nothing and the result is checked.
    if (auto *more = ui->tbrMenu->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More Commands"));

    ui->tbrTag->setAccessibleName(QStringLiteral("Codes"));
}

// From anywhere outside the editor the key leads back to it. From the editor it goes to the first
// enabled button of the command bar, passing over separators; if none is enabled the focus stays
// where it is.
void TForm1::switchFocusArea()
{
    if (!ui->rdtText->hasFocus()) {
        FocusEditor();
        return;
    }
    for (QAction *a : ui->tbrMenu->actions())
        if (QWidget *b = ui->tbrMenu->widgetForAction(a); b && !a->isSeparator() && b->isEnabled()) {
            // The button shows its focus mark at once, as after Tab.
            setAttribute(Qt::WA_KeyboardFocusChange);
            b->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

TRichEdit &TForm1::Editor() { return *ui->rdtText; }

// Handles tooltips and file drops for the editor's viewport before the editor sees them. Returning
// true ends the event here; everything else, including a drag of plain text, goes on to the base
// class and then to the editor.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->rdtText->viewport()) {
        switch (event->type()) {
        case QEvent::ToolTip: {
            // Text with a memo shows the memo.
            auto *help = static_cast<QHelpEvent *>(event);
            TRichEdit *e = ui->rdtText;
            // The mouse position becomes a document position, and Index converts that to the
            // editor's own text index, which is what the memo functions work with.
            const QString tip = MemoToolTip(*e, e->Index(e->cursorForPosition(help->pos()).position()));
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, e->viewport());
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (DroppableFiles(drop->mimeData()).isEmpty())
                break;
            // The event type decides which cast is valid. The window's own handlers are called
            // directly, so a drag over the editor is accepted by the same rules as one over the
            // rest of the window.
            if (event->type() == QEvent::DragEnter)
                dragEnterEvent(static_cast<QDragEnterEvent *>(event));
            else if (event->type() == QEvent::DragMove)
                dragMoveEvent(static_cast<QDragMoveEvent *>(event));
            else
                dropEvent(drop);
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Keeps local files that are a document, a code list or a study, in the order they were dropped. A
// web link or another kind of file is passed over, and an empty result means that the drag is not
// accepted.
QStringList TForm1::DroppableFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (IsDocumentPath(path) || IsCodeListPath(path) || IsStudyPath(path))
            paths << path;
    }
    return paths;
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!DroppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dragMoveEvent(QDragMoveEvent *event)
{
    if (!DroppableFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QStringList paths = DroppableFiles(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    // Opened once the drop is over: the prompt and the commands must not hold up
    // the program the files came from.
    QTimer::singleShot(0, this, [this, paths] { OpenDroppedFiles(paths); });
}

// Asks about unsaved work once for the whole drop, and only if something other than code lists is
// in it, since a code list alone does not replace the document. If the user keeps the work,
// nothing from the drop is opened, code lists included.
void TForm1::OpenDroppedFiles(const QStringList &paths)
{
    const bool document = std::any_of(paths.begin(), paths.end(), [](const QString &p) { return !IsCodeListPath(p); });
    if (document && KeepsUnsavedWork(*this))
        return;
    OpenFiles(paths);
}

// Takes the first file of each kind and ignores the rest: two documents and one code list open the
// first document and then the list. The order matters, because the code list is loaded against the
// document that is open by then.
void TForm1::OpenFiles(const QStringList &paths)
{
    QString study, document, codeList;
    for (const QString &p : paths) {
        QString &slot = IsStudyPath(p) ? study : IsCodeListPath(p) ? codeList : document;
        if (slot.isEmpty())
            slot = p;
    }
    if (!study.isEmpty())
        studyWindow->OpenStudyFile(study);
    if (!document.isEmpty())
        OpenDocumentFile(document);
    if (codeList.isEmpty())
        return;
    // Tested after the document has been opened, so the button's state speaks for the new document
    // and not for the one before it.
    if (ui->btnLoadTag->isEnabled())
        LoadCodeListFile(codeList);
    else
        ShowMessage(QStringLiteral("Open a document that is not blank before loading the code list \"%1\".")
                        .arg(codeList));
}

// An empty name hides the label; the name is also kept for Encoding, apart from what the label
// displays.
void TForm1::SetEncoding(const QString &encoding)
{
    lblEncoding->setText(encoding);
    encodingName = encoding;
    lblEncoding->setToolTip(QStringLiteral("Encoding of the document: %1").arg(encoding));
    lblEncoding->setVisible(!encoding.isEmpty());
}

QString TForm1::Encoding() const { return encodingName; }

void TForm1::warnBackupOnce(const QString &path, const QString &reason)
{
    if (backupWarned)
        return;
    // Set before the message appears, so that another failed backup reported while it is on screen
    // does not open a second one.
    backupWarned = true;
    ShowMessage(QStringLiteral("The backup could not be written to \"%1\".\n%2\n"
                               "Save your work with Save. This message is shown once.")
                    .arg(path, reason));
}

// A code list can be loaded once the text is not blank, while memos depend on the document having
// a path; a blank document on disk can therefore have memos but no code list.
void TForm1::UpdateCodeListCommand()
{
    ui->btnLoadTag->setEnabled(!IsBlank(ui->rdtText->LinesText()));
    // Memos need only a document: a word processor's comments show before any code list.
    for (QAction *a : {actMemo, actDocumentMemo, actMemos})
        a->setEnabled(!state->DocumentPath().isEmpty());
}

// Brings every view to the same list, so that index i means entry i in all of them. The buttons
// and the menu come first because rebuildCodeKeys writes into both. An empty list clears the views
// and gives the panel no handler.
void TForm1::ShowCodeList(const TTagArray &list, const QList<QIcon> &images)
{
    // Stored first, as buildPopMenu takes the icons from this member and not from a parameter.
    imglstTag = images;
    BuildTagToolBar(list, imglstTag, ui->tbrTag, list.isEmpty() ? TTagHandler{} : executeTag);
    buildPopMenu(list);
    rebuildCodeKeys(list);
    picker->SetCodes(list);
    segmentsPane->SetCodeList(list);
    // The old index would point to some other entry of the new list, so repeating is off until a
    // code is picked again.
    lastCode = -1;
}

// Called once a list is in place, and may run again for later lists: the timer then starts its
// interval anew, while the panel's height is set only the first time.
void TForm1::CodeListReady()
{
    Timer1->start();
    if (!codingPanelShown) {
        // The panel's own height at first; after that, what the user dragged it to.
        codingPanelShown = true;
        ui->plTag->show();
        const int total = ui->Splitter1->height() - ui->Splitter1->handleWidth();
        // With a splitter 700 pixels high and a handle of 5, the panel gets 48 and the editor 647.
        // The lower bound of 0 covers a window too small to hold the panel.
        ui->Splitter1->setSizes({48, std::max(0, total - 48)});
    }
    ui->btnAutoTag->setEnabled(true);
    ui->btnSaveAs->setEnabled(true);
    ui->btnSearch->setEnabled(true);
    ui->btnStat->setEnabled(true);
    ui->btnLoadTag->setEnabled(!IsBlank(ui->rdtText->Text()));
    actPicker->setEnabled(true);
    actLastCode->setEnabled(true);
    actEditCodeList->setEnabled(true);
    for (QAction *a : {actMemo, actDocumentMemo, actMemos})
        a->setEnabled(true);
    // The list may not come from a file, in which case the study is not told of one.
    if (TagIniFile)
        studyWindow->CodeListLoaded(TagIniFile->FileName());
}

void TForm1::EnableStatistics() { ui->btnStat->setEnabled(true); }

void TForm1::EnableSave() { ui->btnSaveAs->setEnabled(true); }

void TForm1::TextChangedByCommand() { segmentsPane->FollowCommand(); }

void TForm1::FocusEditor()
{
    // A disabled window takes no focus: the colouring's focus comes once it is enabled.
    if (ui->rdtText->isEnabled())
        ui->rdtText->setFocus();
}

void TForm1::ShowSegmentsOf(const QList<TSegmentDocument> &documents, const TTagArray &tags)
{
    dockSegments->show();
    segmentsPane->ShowDocuments(documents, tags);
}

// Starts a list that is filled in steps: each later AppendSegmentsOf moves one batch of documents
// into the pane, whereas ShowSegmentsOf hands them all over at once.
void TForm1::BeginSegmentsOf(const TTagArray &tags)
{
    dockSegments->show();
    segmentsPane->BeginDocuments(tags);
}

void TForm1::AppendSegmentsOf(std::vector<TDocumentSegments> &&documents)
{
    segmentsPane->AppendDocuments(std::move(documents));
}

void TForm1::ShowSegmentRows(const QList<TSegmentDocument> &documents, const QList<TSegmentList> &rows,
                             const TTagArray &tags)
{
    dockSegments->show();
    segmentsPane->ShowRows(documents, rows, tags);
}

const TStudyFile *TForm1::OpenStudy() { return studyWindow->Study(); }
void TForm1::OpenStudyFile(const QString &path) { studyWindow->OpenStudyFile(path); }
void TForm1::ChangeStudy(const TStudyFile &study) { studyWindow->ChangeStudy(study); }
void TForm1::DocumentOpened(const QString &path) { studyWindow->DocumentOpened(path); }
void TForm1::DocumentSaved(const QString &from, const QString &to) { studyWindow->DocumentSaved(from, to); }

// With openDocument set, the pane is first brought back from several documents to this window's
// own codes and then refreshed. Filtering comes last so that it works on the rows just read;
// without openDocument the rows stay as they are.
void TForm1::FilterSegments(const QList<int> &codes, bool openDocument)
{
    // The pane shows what the charts counted: the text as it is now.
    if (openDocument && segmentsPane->Model()->SeveralDocuments())
        segmentsPane->SetCodeList(Tags);
    dockSegments->show();
    if (openDocument)
        segmentsPane->Refresh();
    segmentsPane->FilterTo(codes);
}

void TForm1::ShowCharts(const QList<TChart> &charts, std::function<void(const QString &, int, int)> activate)
{
    chartsPane->SetCharts(charts, std::move(activate));
    dockCharts->show();
}

void TForm1::openSegment(const QString &path, int start, int length)
{
    // Another document replaces this one only as Open File would: unsaved coding
    // is asked about first.
    if (path != state->DocumentPath()) {
        if (KeepsUnsavedWork(*this))
            return;
        OpenDocumentFile(path);
        // Opening reports its own failure and returns nothing, so the path is compared again.
        // Without this check the start and length would select unrelated text in the document that
        // stayed open.
        if (state->DocumentPath() != path)
            return; // it could not be read
    }
    ui->rdtText->SelectToShow(start, length);
    // The focus returns to the list, so the user can go on to the next row with the arrow keys.
    segmentsPane->View()->setFocus();
}

// Removing an action from a menu does not delete it, so the window's own items survive the rebuild
// and are added again at the end. The divider is added for an empty list too, only hidden, and
// popupMenu counts on it being there.
void TForm1::buildPopMenu(const TTagArray &list)
{
    // The code items are rebuilt (the divider with them); undo and redo belong to
    // the window and come back after them, so item i still stands for entry i.
    for (QAction *a : editItems())
        PopMenu->removeAction(a);
    BuildTagMenu(list, imglstTag, PopMenu, executeTag);
    PopMenu->addSeparator()->setVisible(!list.isEmpty());
    PopMenu->addActions(editItems());
}

// Takes a position in the editor's viewport, from the mouse or from the caret, and maps it to the
// screen. If none of the tests below finds something to offer, no menu appears.
void TForm1::popupMenu(const QPoint &pos)
{
    // Without codes the menu is worth showing only for undo, redo, or a memo on
    // the selection or the text at the caret.
    updateClipboardActions();
    // Counts the six edit items and the divider that are there in any case: an empty list gives 7,
    // which is not more than 7, while three codes without a tree give 10.
    const bool codes = PopMenu->actions().size() > editItems().size() + 1;
    TRichEdit *e = ui->rdtText;
    const bool memo = actMemo->isEnabled() && (e->SelLength() > 0 || !MemosAt(*e, e->SelStart()).isEmpty());
    if (codes || actUndo->isEnabled() || actRedo->isEnabled() || memo || actCopy->isEnabled() ||
        actPaste->isEnabled())
        PopMenu->popup(ui->rdtText->viewport()->mapToGlobal(pos));
}

void TForm1::btnOpenClick() { OpenDocumentCommand(*this); }

void TForm1::OpenDocumentFile(const QString &path) { OpenDocumentFileCommand(*this, path); }

void TForm1::btnLoadTagClick() { CodeListCommand(*this); }

void TForm1::LoadCodeListFile(const QString &path) { CodeListFileCommand(*this, path); }

// Lets go of the code list and the figures drawn from it. closeEvent calls it only after the
// prompt has allowed the window to close.
void TForm1::FormClose()
{
    TagIniFile.reset();
    Tags.clear();
    Stats.clear();
}

// Turns the sender into an entry index. A button counts by its place in Buttons, but a menu item
// may sit in a submenu, so its index comes from TagMenuIndex. Edit items and unknown senders leave
// -1, and lastCode changes only for an index within Tags.
void TForm1::actionTagExecute(QObject *sender)
{
    int index = -1;
    if (auto *w = qobject_cast<QWidget *>(sender); w && ui->tbrTag->Buttons().contains(w))
        index = int(ui->tbrTag->Buttons().indexOf(w));
    else if (auto *a = qobject_cast<QAction *>(sender); a && !editItems().contains(a))
        index = TagMenuIndex(a);
    if (index >= 0 && index < Tags.size())
        lastCode = index;
    CodeSelectionCommand(*this, index);
}

void TForm1::Timer1Timer() { BackupTick(*this); }

void TForm1::btnAutoTagClick() { AutoCodeCommand(*this); }

void TForm1::rdtTextChange() { state->MarkUnsaved(); }

void TForm1::btnSaveAsClick() { SaveCommand(*this); }

void TForm1::btnAboutClick()
{
    RunCommand([&] { ShowAboutWindow(this); });
}

void TForm1::FormShow() {}

// Closing goes ahead on one answer only; any other result of the prompt keeps the window open.
void TForm1::FormCloseQuery(bool &canClose) { canClose = ClosePrompt(*this) == TPromptResult::Discard; }

// The prompt comes before everything else, so a cancelled close keeps the code list and writes no
// settings. The layout is saved while the window is still on screen, with its docks as the user
// left them.
void TForm1::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    saveLayout();
    event->accept();
}

// The window's size and the panes' places, in the user's settings (the only
// settings the program keeps).
static QSettings layoutSettings()
{
    // A QSettings object cannot be copied; returning it works because it is built directly in the
    // caller's variable.
    return QSettings(QSettings::UserScope, QStringLiteral("Velmora"), QStringLiteral("Velmora"));
}


void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TForm1::btnSearchClick() { ShowFindCommand(*this); }

void TForm1::FindDialog1Find() { FindNextCommand(*this); }

void TForm1::btnStatClick() { StatisticsCommand(*this); }

// The single list of the window's own items in the context menu, in the order they appear there.
// buildPopMenu removes and re-adds them, popupMenu counts them and actionTagExecute excludes them,
// so an item added here is handled by all three.
QList<QAction *> TForm1::editItems() const { return {actUndo, actRedo, actCut, actCopy, actPaste, actMemo}; }

// On a first start there is no stored geometry, the restore fails and a default size is used.
// restoreState finds docks and toolbars by object name, so renaming one loses its saved place.
void TForm1::restoreLayout()
{
    const QSettings settings = layoutSettings();
    if (restoreGeometry(settings.value(QStringLiteral("window/geometry")).toByteArray())) {
        // If the geometry is restored but the pane layout is not, the flag stays false and the
        // segments pane still gets its third of the window when first shown.
        segmentsPaneSized = restoreState(settings.value(QStringLiteral("window/state")).toByteArray());
        return;
    }
    // Room for the document and the segments pane with all its columns.
    const QSize room = screen() ? screen()->availableGeometry().size() * 9 / 10 : QSize(1180, 760);
    // With 1280 by 720 available, nine tenths is 1152 by 648 and that is used; with 1920 by 1080
    // the limit is 1728 by 972 and the window opens at 1180 by 760.
    resize(QSize(1180, 760).boundedTo(room));
}

void TForm1::saveLayout()
{
    QSettings settings = layoutSettings();
    settings.setValue(QStringLiteral("window/geometry"), saveGeometry());
    settings.setValue(QStringLiteral("window/state"), saveState());
}

// Notes the letters already marked in the menu, then gives each remaining item a free one,
// ignoring case. With Cu&t, &Copy and &Paste present, Undo gets U and Redo gets R. Marked captions
// are left alone, so it can run again after items were added.
void GiveAccelerators(QMenu &menu)
{
    QSet<QChar> used;
    QList<QAction *> open;
    for (QAction *a : menu.actions()) {
        if (a->isSeparator())
            continue;
        if (const qsizetype i = a->text().indexOf('&'); i >= 0 && i + 1 < a->text().size())
            used << a->text().at(i + 1).toLower();
        else
            open << a;
    }
    for (QAction *a : open) {
        const QString text = a->text();
        // A word's first letter first, then any letter.
        qsizetype at = -1;
        // The first pass tries the starts of words, the second any letter or digit. If M is taken,
        // Memos has no other word to offer and becomes M&emos in the second pass.
        for (int pass = 0; pass < 2 && at < 0; ++pass)
            for (qsizetype i = 0; i < text.size() && at < 0; ++i) {
                const QChar c = text.at(i);
                const bool wordStart = i == 0 || text.at(i - 1) == ' ';
                if (c.isLetterOrNumber() && (pass == 1 || wordStart) && !used.contains(c.toLower()))
                    at = i;
            }
        // With no character left the item goes without a letter and can still be reached with the
        // arrow keys.
        if (at < 0)
            continue;
        used << text.at(at).toLower();
        a->setText(QString(text).insert(at, '&'));
    }
}

// Makes a menu item that stands for a command bar action: triggering it triggers the command, and
// the command's enabled state is copied to it. Later changes to the command's caption or keys are
// not carried over, so both must be final before this is called.
QAction *TForm1::menuItemFor(QAction *command)
{
    auto *item = new QAction(command->text(), this);
    item->setObjectName(command->objectName() + QStringLiteral("Item"));
    // The key moves to the item (two actions with one key would both go dead);
    // the button's hint names it, as a code button's does.
    item->setShortcuts(command->shortcuts());
    command->setShortcuts({});
    command->setToolTip(item->shortcut().isEmpty()
                            ? command->text()
                            : QStringLiteral("%1 (%2)").arg(command->text(),
                                                            item->shortcut().toString(QKeySequence::NativeText)));
    const auto follow = [item, command] { item->setEnabled(command->isEnabled()); };
    follow();
    // The changed signal fires for any property of the command, and follow copies just the enabled
    // state. The link runs one way, so setting the item does not come back to the command.
    connect(command, &QAction::changed, item, follow);
    connect(item, &QAction::triggered, command, &QAction::trigger);
    return item;
}
