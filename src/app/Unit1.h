#pragma once
// The main window. Its status bar is the application's state: panel 0 the state
// word, panel 1 the loaded code list's file name, panel 2 the document's path with
// "*" while there are unsaved changes.
#include <QIcon>
#include <functional>
#include <QList>
#include <QMainWindow>

#include "codelist/TagInfo.h"
#include "ui_Unit1.h"

class QAction;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QElapsedTimer;
class QMimeData;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class TFileDialog;
class TFindDialog;
class TBackup;
class TBusyWindow;

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QMenu *PopMenu;
    QList<QIcon> imglstTag;
    QTimer *Timer1;
    TBackup *Backup; // what Timer1 runs
    TFileDialog *OpenDialog1;
    TFileDialog *SaveDialog1;
    TFindDialog *FindDialog1;
    QAction *actionTag;
    // Undo and redo of the document's edits: Ctrl+Z, Ctrl+Shift+Z and the last
    // items of the context menu, after the code items.
    QAction *actUndo;
    QAction *actRedo;

    // The drop-down menu of the last command-bar button (btnStudy).
    QMenu *mnuStudy;

    // Open File and Code List with a file chosen elsewhere (the command line, a
    // drop): the same rules, panels and errors as through the dialog.
    void OpenDocumentFile(const QString &path);
    void LoadCodeListFile(const QString &path);
    // Files named on the command line or dropped: the first document is opened as
    // Open File would, then the first code list (.ini) is loaded as Code List
    // would, which needs a document that is not blank, as the button does.
    void OpenFiles(const QStringList &paths);
    // Dropped files: the close prompt's rule guards unsaved work before a
    // document replaces it.
    void OpenDroppedFiles(const QStringList &paths);
    // The local .txt, .rtf and .ini files among dropped data (any letter case).
    static QStringList DroppableFiles(const QMimeData *data);

    // At the right end of the status bar, beside the three panels: the encoding
    // the open document was read in (or written in, after Save).
    QLabel *lblEncoding;

    QString Panel(int i) const;
    // The bar beside the panels that shows a command's progress (see TBusyWindow).
    QProgressBar *Progress() const { return progress; }
    void SetPanel(int i, const QString &text);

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
    // Panel 2 without the program's mark: the document's path.
    QString documentPath() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void openDocument(const QString &path);
    void loadCodeList(const QString &path);
    void updateLoadTagButton();
    void focusEditor();
    void buildPopMenu(const TTagArray &list);
    void popupMenu(const QPoint &pos);
    void setEncoding(const QString &encoding);
    // A backup that cannot be written is told once per run, not on every tick.
    void warnBackupOnce(const QString &path, const QString &reason);
    bool backupWarned = false;
    // The click handler of every code button and code menu item.
    std::function<void(QObject *)> executeTag;
    QLabel *panels[3];
    QProgressBar *progress; // shown while Auto Code or Statistics runs
    std::unique_ptr<TFileDialog> openDialog, saveDialog;
    // Panel 2 as the change notification left it: the path and the "*" appended to
    // it. The document counts as unsaved only while panel 2 still reads so, so a "*"
    // that belongs to the path itself is never taken for the mark.
    QString markedPanel;
    bool unsavedMark() const;
    // The close prompt's rule before a document replaces the one shown: true when
    // the user keeps the unsaved document (a closed box or a cancelled Save).
    bool keepsUnsavedWork();
};

extern TForm1 *Form1;

// Opens a written report with the desktop's viewer; when no program can be started
// for it, says where the report is, which may be a folder the user never sees.
void OpenReport(const QString &path);
// Ends a command whose report has been written: writes the table for spreadsheets,
// tells the time used, opens the report, and only then tells why the table could
// not be written, if it could not. The report decides whether the command worked.
void FinishReport(TBusyWindow &busy, const QElapsedTimer &clock, const QString &report,
                  const std::function<void()> &writeTable);
