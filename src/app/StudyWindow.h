#pragma once
// The window's side of a study: the File menu's study commands and recent
// studies, the documents pane, the start view shown while no document is open,
// and what follows the open document (its unsaved mark, the study's code list
// loaded once a document is open, an imported document's entry moving to the RTF
// it is saved as).
#include <QDateTime>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "app/StartView.h"
#include "codelist/TagInfo.h"

class QAction;
class QDockWidget;
class QMenu;
class TDocumentsPane;
class TFileDialog;
class TForm1;
class TStudyDocumentsModel;
struct TStudyFile;

class TStudyWindow : public QObject {
    Q_OBJECT
public:
    explicit TStudyWindow(TForm1 &form);
    ~TStudyWindow() override;

    // The open study; nullptr while there is none.
    const TStudyFile *Study() const;
    TStudyDocumentsModel &Model() { return *model; }
    TDocumentsPane &Pane() { return *pane; }
    TStartView &Start() { return *start; }

    // Open Study with a file chosen elsewhere (the command line, a recent study).
    void OpenStudyFile(const QString &path);
    void DocumentOpened(const QString &path);
    void DocumentSaved(const QString &from, const QString &to);
    // A code list was loaded: a study that has none takes it as its own.
    void CodeListLoaded(const QString &path);
    // Writes the changed study, then shows it. When its file changed since this
    // window read or wrote it, the user is asked first.
    void ChangeStudy(const TStudyFile &study);
    // Reads the study's file again when it changed since this window read or wrote
    // it (by hand, or by another program); the window does so when it becomes
    // active again.
    void ReadAgainIfChanged();

    // The recent studies and documents, most recent first.
    static QStringList RecentStudies();
    static QStringList RecentDocuments();
    // Where the recent lists are kept (tests point it elsewhere; empty: the
    // standard place for user settings).
    static void SetSettingsFile(const QString &path);

private:
    void createActions();
    void newStudy();
    void openStudy();
    void addDocuments();
    void removeDocuments();
    void addAttribute(const QString &name);
    void importAttributes();
    void exportAttributes();
    void openRow(const QString &path);
    // Writes the changed study, then shows it.
    void change(TStudyFile study);
    void saveEdited();
    // False when the user would rather keep the file as changed elsewhere (it is read again).
    bool write(TStudyFile &study);
    // The study's file as this window last read or wrote it.
    QPair<QDateTime, qint64> studyStamp;
    void loadStudyCodeList();
    void markUnsaved();
    void updateStart();
    void fillRecentMenu();
    void enableCommands();
    bool eventFilter(QObject *watched, QEvent *event) override;

    TForm1 &form;
    TStudyDocumentsModel *model;
    TDocumentsPane *pane;
    QDockWidget *dock;
    QPointer<TStartView> start; // a child of the central widget, which may go first
    QMenu *recent;
    QAction *actNew, *actOpen, *actAdd, *actRemove, *actImport, *actExport, *actPane;
    std::unique_ptr<TFileDialog> studyOpen, studySave, documents, find, table, tableSave;
    bool codeListPending = false;
    bool shownUnsaved = false;
    bool paneSized = false;
};
