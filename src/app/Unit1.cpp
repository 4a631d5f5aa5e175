#include "app/Unit1.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "app/About.h"
#include "app/Backup.h"
#include "app/BusyWindow.h"
#include "app/ExchangeCommands.h"
#include "app/StudyCommands.h"
#include "app/Dialogs.h"
#include "app/DocumentFiles.h"
#include "app/FindDialog.h"
#include "app/Resources.h"
#include "app/TagViews.h"
#include "codelist/TagInfo.h"
#include "coding/AutoCode.h"
#include "coding/Highlighter.h"
#include "coding/ManualCoding.h"
#include "platform/CodePage.h"
#include "platform/DocumentText.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "stats/Csv.h"
#include "stats/Report.h"
#include "stats/Statistics.h"

TForm1 *Form1 = nullptr;


TForm1::TForm1(QWidget *parent) : QMainWindow(parent)
{
    EnsureResources();
    setupUi(this);
    tbrMenu->setStyleSheet(QStringLiteral("QToolButton { min-width: 60px; min-height: 35px; }"));
    int gap = 0;
    for (QAction *a : tbrMenu->actions())
        if (a->isSeparator())
            a->setObjectName(QStringLiteral("ToolButton%1").arg(++gap));
    // The command bar shows no hints: its captions say it all.
    for (QToolButton *b : tbrMenu->findChildren<QToolButton *>())
        b->installEventFilter(this);

    const int widths[3] = {100, 100, 50};
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(StatusBar1);
        panels[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels[i]->setMinimumWidth(widths[i]);
        panels[i]->setFrameShape(QFrame::StyledPanel);
        panels[i]->setFrameShadow(QFrame::Sunken);
        if (i < 2)
            panels[i]->setFixedWidth(widths[i]);
        StatusBar1->addWidget(panels[i], i == 2 ? 1 : 0);
    }
    panels[0]->setAlignment(Qt::AlignCenter);
    progress = new QProgressBar(StatusBar1);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setMaximumWidth(160);
    progress->setTextVisible(true);
    progress->hide();
    StatusBar1->addPermanentWidget(progress);
    lblEncoding = new QLabel(StatusBar1);
    lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
    lblEncoding->setFrameShape(QFrame::StyledPanel);
    lblEncoding->setFrameShadow(QFrame::Sunken);
    lblEncoding->setContentsMargins(4, 0, 4, 0);
    lblEncoding->hide();
    StatusBar1->addPermanentWidget(lblEncoding);
    StatusBar1->setFixedHeight(std::max(19, StatusBar1->sizeHint().height()));

    executeTag = [this](QObject *sender) { actionTagExecute(sender); };
    PopMenu = new QMenu(this);
    PopMenu->setObjectName(QStringLiteral("PopMenu"));
    actionTag = new QAction(this);
    actionTag->setObjectName(QStringLiteral("actionTag"));
    actUndo = new QAction(QStringLiteral("Undo"), this);
    actUndo->setObjectName(QStringLiteral("actUndo"));
    actUndo->setShortcut(QKeySequence::Undo);
    actRedo = new QAction(QStringLiteral("Redo"), this);
    actRedo->setObjectName(QStringLiteral("actRedo"));
    actRedo->setShortcut(QKeySequence::Redo);
    for (QAction *a : {actUndo, actRedo}) {
        a->setEnabled(false);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30000);
    Backup = new TBackup(rdtText->document(), this);
    connect(Backup, &TBackup::Finished, this, [this](bool ok) {
        if (Panel(0) == QLatin1String("backup"))
            SetPanel(0, QString());
        if (!ok)
            warnBackupOnce(Backup->Target(), Backup->LastError());
    });
    openDialog = std::make_unique<TFileDialog>(this, TFileDialog::Open);
    saveDialog = std::make_unique<TFileDialog>(this, TFileDialog::Save);
    OpenDialog1 = openDialog.get();
    SaveDialog1 = saveDialog.get();
    FindDialog1 = new TFindDialog(this);

    // Until a code list is loaded the document is shown but cannot be edited: keep
    // it as readable as an enabled editor.
    QPalette pal = rdtText->palette();
    for (QPalette::ColorRole role : {QPalette::Base, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    rdtText->setPalette(pal);

    plTag->hide();
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->handle(1)->setCursor(Qt::SizeVerCursor);

    connect(btnOpen, &QAction::triggered, this, &TForm1::btnOpenClick);
    connect(btnLoadTag, &QAction::triggered, this, &TForm1::btnLoadTagClick);
    connect(btnAutoTag, &QAction::triggered, this, &TForm1::btnAutoTagClick);
    connect(btnSaveAs, &QAction::triggered, this, &TForm1::btnSaveAsClick);
    connect(btnStat, &QAction::triggered, this, &TForm1::btnStatClick);
    connect(btnSearch, &QAction::triggered, this, &TForm1::btnSearchClick);
    connect(btnAbout, &QAction::triggered, this, &TForm1::btnAboutClick);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(rdtText, &TRichEdit::Changed, this, &TForm1::rdtTextChange);
    connect(FindDialog1, &TFindDialog::FindNext, this, &TForm1::FindDialog1Find);
    connect(rdtText, &QWidget::customContextMenuRequested, this, &TForm1::popupMenu);
    connect(actUndo, &QAction::triggered, rdtText, &TRichEdit::Undo);
    connect(actRedo, &QAction::triggered, rdtText, &TRichEdit::Redo);
    connect(rdtText->document(), &QTextDocument::undoAvailable, actUndo, &QAction::setEnabled);
    connect(rdtText->document(), &QTextDocument::redoAvailable, actRedo, &QAction::setEnabled);
    buildPopMenu({});

    // The drop-down at the end of the command bar: commands over several documents
    // and exchange with other tools.
    mnuStudy = new QMenu(this);
    mnuStudy->setObjectName(QStringLiteral("mnuStudy"));
    btnStudy->setMenu(mnuStudy);
    if (auto *b = qobject_cast<QToolButton *>(tbrMenu->widgetForAction(btnStudy)))
        b->setPopupMode(QToolButton::InstantPopup);
    AddStudyCommands(*this, *mnuStudy);
    AddExchangeCommands(*this, *mnuStudy);
    // The bar never gets narrower than its buttons, whose captions would be cut.
    tbrMenu->setMinimumWidth(std::max(tbrMenu->minimumWidth(), tbrMenu->sizeHint().width()));

    // Shortcuts a desktop user expects; the captions stay as they are.
    btnOpen->setShortcut(QKeySequence::Open);
    btnSaveAs->setShortcut(QKeySequence::Save);
    btnSearch->setShortcut(QKeySequence::Find);
    btnSearch->setShortcutContext(Qt::WindowShortcut);

    // Files dropped anywhere on the window, the editor included, reach dropEvent:
    // the editor itself would insert their names as text.
    setAcceptDrops(true);
    rdtText->viewport()->installEventFilter(this);
    if (!Form1)
        Form1 = this;
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && watched->parent() == tbrMenu)
        return true;
    if (watched == rdtText->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (DroppableFiles(drop->mimeData()).isEmpty())
                break;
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

QStringList TForm1::DroppableFiles(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        const QString suffix = QFileInfo(path).suffix().toLower();
        if (suffix == QLatin1String("txt") || suffix == QLatin1String("rtf") || suffix == QLatin1String("ini"))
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

static bool isCodeListPath(const QString &path)
{
    return path.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive);
}

void TForm1::OpenDroppedFiles(const QStringList &paths)
{
    const bool document = std::any_of(paths.begin(), paths.end(), [](const QString &p) { return !isCodeListPath(p); });
    if (document && keepsUnsavedWork())
        return;
    OpenFiles(paths);
}

bool TForm1::keepsUnsavedWork()
{
    bool canClose = true;
    FormCloseQuery(canClose);
    // Yes saves and goes on once the work is saved; a cancelled Save or a closed
    // box keeps the document as it is.
    return !canClose && unsavedMark();
}

void TForm1::OpenFiles(const QStringList &paths)
{
    QString document, codeList;
    for (const QString &p : paths) {
        QString &slot = isCodeListPath(p) ? codeList : document;
        if (slot.isEmpty())
            slot = p;
    }
    if (!document.isEmpty())
        OpenDocumentFile(document);
    if (codeList.isEmpty())
        return;
    if (btnLoadTag->isEnabled())
        LoadCodeListFile(codeList);
    else
        ShowMessage(QStringLiteral("Open a document that is not blank before loading the code list \"%1\".")
                        .arg(codeList));
}

void TForm1::setEncoding(const QString &encoding)
{
    lblEncoding->setText(encoding);
    lblEncoding->setToolTip(QStringLiteral("Encoding of the document: %1").arg(encoding));
    lblEncoding->setVisible(!encoding.isEmpty());
}

void TForm1::warnBackupOnce(const QString &path, const QString &reason)
{
    if (backupWarned)
        return;
    backupWarned = true;
    ShowMessage(QStringLiteral("The backup could not be written to \"%1\".\n%2\n"
                               "Save your work with Save. This message is shown once.")
                    .arg(path, reason));
}

QString TForm1::Panel(int i) const { return panels[i]->text(); }

void TForm1::SetPanel(int i, const QString &text) { panels[i]->setText(text); }

void TForm1::updateLoadTagButton() { btnLoadTag->setEnabled(!IsBlank(rdtText->LinesText())); }

void TForm1::buildPopMenu(const TTagArray &list)
{
    // The code items are rebuilt (the divider with them); undo and redo belong to
    // the window and come back after them, so item i still stands for entry i.
    PopMenu->removeAction(actUndo);
    PopMenu->removeAction(actRedo);
    BuildTagMenu(list, imglstTag, PopMenu, executeTag);
    PopMenu->addSeparator()->setVisible(!list.isEmpty());
    PopMenu->addAction(actUndo);
    PopMenu->addAction(actRedo);
}

void TForm1::popupMenu(const QPoint &pos)
{
    // Without codes the menu is worth showing only for undo and redo.
    const bool codes = PopMenu->actions().size() > 3;
    if (codes || actUndo->isEnabled() || actRedo->isEnabled())
        PopMenu->popup(rdtText->viewport()->mapToGlobal(pos));
}

void TForm1::btnOpenClick()
{
    RunCommand([&] {
        OpenDialog1->InitialDir = StartDir();
        OpenDialog1->Filter = DocumentFilter;
        // Asked once a file is chosen, so that a cancelled dialog never asks.
        if (OpenDialog1->Execute() && !keepsUnsavedWork())
            openDocument(OpenDialog1->FileName);
        updateLoadTagButton();
        SetPanel(0, QStringLiteral("Doc"));
    });
}

void TForm1::OpenDocumentFile(const QString &path)
{
    RunCommand([&] {
        openDocument(path);
        updateLoadTagButton();
        SetPanel(0, QStringLiteral("Doc"));
    });
}

void TForm1::openDocument(const QString &path)
{
    bool highlighted = false;
    {
        // Reading and colouring let the window repaint, but nothing the user does
        // may reach the document or start another command meanwhile.
        TBusyWindow busy(this, progress, QStringLiteral("Open File"));
        QString encoding;
        // The bar repaints the status bar while the file goes in: the old path with
        // a "*" and "Unsaved" would show for a document that is only being loaded.
        const QSignalBlocker quiet(rdtText);
        const bool plain = LoadDocument(*rdtText, path, &encoding, busy.Reporter());
        setEncoding(encoding);
        highlighted = plain && !Tags.isEmpty();
        if (highlighted)
            HighlightTags(Tags, *rdtText, busy.Reporter());
        rdtText->ClearUndo();
    }
    if (highlighted)
        focusEditor();
    SetPanel(2, path);
}

void TForm1::focusEditor()
{
    // A disabled window takes no focus: the colouring's focus comes once it is enabled.
    if (rdtText->isEnabled())
        rdtText->setFocus();
}

void TForm1::btnLoadTagClick()
{
    RunCommand([&] {
        OpenDialog1->InitialDir = StartDir();
        OpenDialog1->Filter = CodeListFilter;
        if (OpenDialog1->Execute())
            loadCodeList(OpenDialog1->FileName);
    });
}

void TForm1::LoadCodeListFile(const QString &path)
{
    RunCommand([&] { loadCodeList(path); });
}

void TForm1::loadCodeList(const QString &path)
{
    {
        // As in Open File: no input reaches the document or the views while the
        // list is read and the document coloured.
        TBusyWindow busy(this, progress, QStringLiteral("Code List"));
        rdtText->setEnabled(true);
        TagIniFile = std::make_unique<TIniFile>(path);
        // Views first lose what the old list gave them, so no button outlives its entry.
        BuildTagToolBar({}, {}, tbrTag, {});
        buildPopMenu({});
        ReadTagList(*TagIniFile, Tags);
        LoadTagImages(Tags, imglstTag);
        buildPopMenu(Tags);
        BuildTagToolBar(Tags, imglstTag, tbrTag, executeTag);
        SetPanel(1, QFileInfo(path).fileName());
        HighlightTags(Tags, *rdtText, busy.Reporter());
    }
    focusEditor();
    Timer1->start();
    plTag->show();
    btnAutoTag->setEnabled(true);
    btnSaveAs->setEnabled(true);
    btnSearch->setEnabled(true);
    btnStat->setEnabled(true);
    btnLoadTag->setEnabled(!IsBlank(rdtText->Text()));
    // A new code list starts a fresh history, as a newly opened document does.
    rdtText->ClearUndo();
    SetPanel(0, QStringLiteral("Doc"));
    // Only the mark the program appended goes; a "*" in the path stays.
    if (unsavedMark())
        SetPanel(2, documentPath());
    markedPanel.clear();
}

void TForm1::FormClose()
{
    TagIniFile.reset();
    Tags.clear();
    Stats.clear();
}

void TForm1::actionTagExecute(QObject *sender)
{
    RunCommand([&] {
        int index = -1;
        if (auto *w = qobject_cast<QWidget *>(sender); w && tbrTag->Buttons().contains(w))
            index = int(tbrTag->Buttons().indexOf(w));
        else if (auto *a = qobject_cast<QAction *>(sender); a && a != actUndo && a != actRedo)
            index = int(PopMenu->actions().indexOf(a));
        if (index < 0 || index >= Tags.size())
            return;
        const TTagInfo &tag = Tags[index];
        const QString coded = FromAnsi(tag.BeginTag) + rdtText->SelText() + FromAnsi(tag.EndTag);
        InsertTaggedText(*rdtText, coded, tag.Color);
    });
}

void TForm1::Timer1Timer()
{
    RunCommand([&] {
        // The write goes on on a thread of its own; Finished empties panel 0.
        // The place is looked up only for a backup that will be written.
        if (!IsBlank(Panel(2)) && Backup->Due() && Backup->Tick(OutputFile(QStringLiteral("backup.tmp"))))
            SetPanel(0, QStringLiteral("backup"));
    });
}

void TForm1::btnAutoTagClick()
{
    RunCommand([&] {
        {
            TBusyWindow busy(this, progress, QStringLiteral("Auto Code"));
            // The replacement lets no events run: show the busy window first.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            AutoTag(Tags, *rdtText);
            // No filling bar here: repainting it while the run's formats join its undo
            // step cost a fifth of the command on a long document.
            if (!Tags.isEmpty())
                HighlightTags(Tags, *rdtText);
            btnStat->setEnabled(true);
        }
        if (!Tags.isEmpty())
            focusEditor();
    });
}

bool TForm1::unsavedMark() const { return !markedPanel.isNull() && Panel(2) == markedPanel; }

QString TForm1::documentPath() const { return unsavedMark() ? Panel(2).chopped(1) : Panel(2); }

void TForm1::rdtTextChange()
{
    if (!unsavedMark()) {
        markedPanel = Panel(2) + '*';
        SetPanel(2, markedPanel);
    }
    SetPanel(0, QStringLiteral("Unsaved"));
}

void TForm1::btnSaveAsClick()
{
    RunCommand([&] {
        SaveDialog1->InitialDir = FolderPart(documentPath());
        SaveDialog1->Filter = SaveFilter;
        if (!SaveDialog1->Execute())
            return;
        const int type = SaveDialog1->FilterIndex;
        const QString name = EnsureExtension(SaveDialog1->FileName, type == stRichText ? QStringLiteral(".rtf")
                                                                                       : QStringLiteral(".txt"));
        QString reason;
        TBusyWindow busy(this, progress, QStringLiteral("Save"));
        // A long document takes a while to write: let the busy window show first.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const bool saved = SaveDocument(*rdtText, name, type, &reason, busy.Reporter());
        busy.Idle();
        if (!saved) {
            // The "*" stays, so the close prompt still guards the unsaved work.
            // A file error names the file and the system's reason already.
            const QString where = reason.contains(name) ? QString() : QStringLiteral(" to \"%1\"").arg(name);
            ShowMessage(QStringLiteral("The document could not be saved%1.\n%2").arg(where, reason));
            return;
        }
        SetPanel(0, QStringLiteral("Saved"));
        Backup->Saved(OutputFile(QStringLiteral("backup.tmp")));
        SetPanel(2, name);
        markedPanel.clear();
        setEncoding(type == stRichText ? RichTextEncoding
                    : type == stUnicodeText ? QStringLiteral("UTF-16LE")
                                            : QString::fromLatin1(AnsiCodeSet()));
    });
}

void TForm1::btnAboutClick()
{
    RunCommand([&] { ShowAboutWindow(this); });
}

void TForm1::FormShow() {}

void TForm1::FormCloseQuery(bool &canClose)
{
    canClose = true;
    if (Panel(1).isEmpty() || !unsavedMark())
        return;
    canClose = false;
    switch (Confirm(this, QStringLiteral("Save the file?"))) {
    case TAnswer::Yes:
        btnSaveAsClick();
        break;
    case TAnswer::No:
        canClose = true;
        break;
    case TAnswer::Closed:
        break;
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TForm1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    FormShow();
}

void TForm1::btnSearchClick()
{
    RunCommand([&] {
        const QPoint offset = rdtText->mapTo(this, QPoint(0, 0));
        FindDialog1->ShowAt(mapToGlobal(offset + QPoint(100, 100)));
    });
}

void TForm1::FindDialog1Find()
{
    RunCommand([&] {
        const int start = rdtText->SelLength() != 0 ? rdtText->SelStart() + rdtText->SelLength() : 0;
        const int length = rdtText->TextLength() - start;
        const QString what = FindDialog1->FindText();
        const int pos = rdtText->FindText(what, start, length, FindDialog1->MatchCase(), FindDialog1->WholeWord());
        if (pos == -1)
            return;
        rdtText->setFocus();
        rdtText->Select(pos, int(what.size()));
    });
}

void TForm1::btnStatClick()
{
    RunCommand([&] {
        QElapsedTimer clock;
        clock.start();
        TBusyWindow busy(this, progress, QStringLiteral("Statistics"));
        Stats.clear();
        const TTagArray tags = Tags;
        for (const TTagInfo &tag : tags) {
            if (IsSeparator(tag) || tag.Name.isEmpty())
                continue;
            Stats.append(ComputeStatInfo(tag, rdtText->Text()));
        }
        const QString report = OutputFile(QStringLiteral("result.htm"));
        if (WriteReport(Stats, FixedFile(QStringLiteral("result.tpl")), report)) {
            FinishReport(busy, clock, report, [&] { WriteCsv(Stats, OutputFile(QStringLiteral("result.csv"))); });
        } else {
            busy.Idle();
            ShowMessage(QStringLiteral("Failed!"));
        }
    });
}

void FinishReport(TBusyWindow &busy, const QElapsedTimer &clock, const QString &report,
                  const std::function<void()> &writeTable)
{
    // The table is an extra: the report decides the command, a table that cannot
    // be written is told afterwards.
    QString tableError;
    try {
        writeTable();
    } catch (const EPlatformError &e) {
        tableError = e.message();
    }
    busy.Idle();
    ShowMessage(FormatSeconds(clock.elapsed() / 1000.0) + QStringLiteral(" second(s) used."));
    OpenReport(report);
    if (!tableError.isEmpty())
        ShowErrorReport(tableError);
}

void OpenReport(const QString &path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessage(QStringLiteral("The report \"%1\" was written, but no program could be started to show it. "
                                   "Open it in a web browser.")
                        .arg(QDir::toNativeSeparators(path)));
}
