#pragma once
// The main window: it builds its views and wires each command to its handler; the
// commands themselves live in the command files by job (DocumentCommands,
// CodingCommands, StatisticsCommand, StudyCommands, ExchangeCommands), which reach
// the window through TCommandHost. The application's state is the status bar's
// three panels (TWindowState).
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>

#include "app/CommandHost.h"
#include "codelist/TagInfo.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QMimeData;
class QDockWidget;
class QTimer;
class TCodePicker;
class TSegmentsPane;
class TStudyWindow;
class TChartsPane;
class TSpeakersPane;
class TWindowState;
struct TCommandKey;

namespace Ui {
class TForm1;
}

class TForm1 : public QMainWindow, public TCommandHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Open File and Code List with a file chosen elsewhere (the command line, a
    // drop): the same rules, panels and errors as through the dialog.
    void OpenDocumentFile(const QString &path);
    void LoadCodeListFile(const QString &path);
    // Files named on the command line or dropped: the first study is opened as
    // Open Study would, the first document as Open File would, then the first code
    // list (.ini) is loaded as Code List would, which needs a document that is not
    // blank, as the button does.
    void OpenFiles(const QStringList &paths);
    // Dropped files: the close prompt's rule guards unsaved work before a
    // document replaces it.
    void OpenDroppedFiles(const QStringList &paths);
    // The local documents, code lists and studies among dropped data (any letter case).
    static QStringList DroppableFiles(const QMimeData *data);
    // How often the document is backed up, for windows made from now on; tests set it.
    static void SetBackupInterval(int ms) { backupIntervalMs = ms; }

    TSegmentsPane &SegmentsPane() { return *segmentsPane; }
    TCodePicker &CodePicker() { return *picker; }
    // The images of the loaded code list's entries, image i for entry i.
    const QList<QIcon> &CodeImages() const { return imglstTag; }
    // What the encoding label shows.
    QString Encoding() const;

    // What the command files reach.
    QWidget &Window() override { return *this; }
    TRichEdit &Editor() override;
    TWindowState &State() override { return *state; }
    const TWindowState &State() const { return *state; }
    QProgressBar *Progress() override { return progress; }
    TFileDialog &OpenDialog() override { return *openDialog; }
    TFileDialog &SaveDialog() override { return *saveDialog; }
    TFindDialog &FindDialog() override { return *FindDialog1; }
    TBackup &Backup() override { return *backup; }
    void SetEncoding(const QString &encoding) override;
    void ShowCodeList(const TTagArray &list, const QList<QIcon> &images) override;
    void CodeListReady() override;
    void UpdateCodeListCommand() override;
    void EnableStatistics() override;
    void EnableSave() override;
    void FocusEditor() override;
    void TextChangedByCommand() override;
    void ShowSegmentsOf(const QList<TSegmentDocument> &documents, const TTagArray &tags) override;
    void BeginSegmentsOf(const TTagArray &tags) override;
    void AppendSegmentsOf(std::vector<TDocumentSegments> &&documents) override;
    void ShowSegmentRows(const QList<TSegmentDocument> &documents, const QList<TSegmentList> &rows,
                         const TTagArray &tags) override;
    void ShowPlace(const QString &path, int start, int length) override { openSegment(path, start, length); }
    // The open study: its menu commands, documents pane and start view.
    TStudyWindow &StudyWindow() { return *studyWindow; }
    const TStudyFile *OpenStudy() override;
    void OpenStudyFile(const QString &path) override;
    void ChangeStudy(const TStudyFile &study) override;
    void DocumentOpened(const QString &path) override;
    void DocumentSaved(const QString &from, const QString &to) override;
    void FilterSegments(const QList<int> &codes, bool openDocument) override;
    void ShowCharts(const QList<TChart> &charts, std::function<void(const QString &, int, int)> activate) override;
    TChartsPane &ChartsPane() { return *chartsPane; }
    TSpeakersPane &SpeakersPane() { return *speakersPane; }

public slots:
    void btnOpenClick();
    void btnLoadTagClick();
    void FormClose();
    void actionTagExecute(QObject *sender);
    void Timer1Timer();
    void btnAutoTagClick();
    void rdtTextChange();
    void btnSaveAsClick();
    void btnAboutClick();
    void FormShow();
    void FormCloseQuery(bool &canClose);
    void FindDialog1Find();
    void btnSearchClick();
    void btnStatClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createStatusBar();
    void createActions();
    void createCommandBar();
    void createMenuBar();
    // The segments pane beside the editor, the code picker, the keys of the codes.
    void createCodingAids();
    void createMemoActions();
    // Cut, Copy and Paste of the editor, in the Edit menu and the context menu.
    void createClipboardActions();
    void updateClipboardActions();
    // The items after the codes in the context menu.
    QList<QAction *> editItems() const;
    // The window's size and the panes' places from the last run, and for the next.
    void restoreLayout();
    // A menu's item for a command-bar command, whose caption stays as it is.
    QAction *menuItemFor(QAction *command);
    void saveLayout();
    void codeWith(int index);
    // A row of the segments pane over several documents: that document at the segment.
    void openSegment(const QString &path, int start, int length);
    void rebuildCodeKeys(const TTagArray &list);
    // Every key a command of the window has, which no code may take.
    QList<TCommandKey> commandKeys() const;
    // The keys that reach every command, and the focus out of the editor.
    void createKeyboardRoutes();
    // F6: between the editor and the command bar.
    void switchFocusArea();
    void buildPopMenu(const TTagArray &list);
    void popupMenu(const QPoint &pos);
    // A backup that cannot be written is told once per run, not on every tick.
    void warnBackupOnce(const QString &path, const QString &reason);

    std::unique_ptr<Ui::TForm1> ui;
    std::unique_ptr<TWindowState> state;
    QMenu *PopMenu;
    QList<QIcon> imglstTag;
    QTimer *Timer1;
    TBackup *backup; // what Timer1 runs
    static inline int backupIntervalMs = 30000;
    TFindDialog *FindDialog1;
    // Undo and redo of the document's edits: Ctrl+Z, Ctrl+Shift+Z and the last
    // items of the context menu, after the code items.
    QAction *actUndo;
    QAction *actRedo;
    // The drop-down menu of the last command-bar button (btnStudy).
    QMenu *mnuStudy;
    // At the right end of the status bar, beside the three panels: the encoding
    // the open document was read in (or written in, after Save).
    QLabel *lblEncoding;
    QString encodingName;
    QProgressBar *progress; // shown while a long command runs
    std::unique_ptr<TFileDialog> openDialog, saveDialog;
    bool backupWarned = false;
    bool codingPanelShown = false;
    QDockWidget *dockSegments;
    TSegmentsPane *segmentsPane;
    QDockWidget *dockCharts;
    TChartsPane *chartsPane;
    QDockWidget *dockSpeakers;
    TSpeakersPane *speakersPane;
    TCodePicker *picker;
    QAction *actSegments, *actPicker, *actLastCode, *actEditCodeList;
    TStudyWindow *studyWindow;
    QAction *actMemo, *actDocumentMemo, *actMemos;
    QAction *actCut, *actCopy, *actPaste;
    // One window-wide key a code, made anew with each code list.
    QList<QAction *> codeKeys;
    int lastCode = -1;
    bool segmentsPaneSized = false;
    // The click handler of every code button and code menu item.
    std::function<void(QObject *)> executeTag;
};

extern TForm1 *Form1;

// Underlines a letter of every item of menu that has none, each letter once.
void GiveAccelerators(QMenu &menu);
