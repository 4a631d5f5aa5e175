#pragma once
// What the command files need of the main window, and no more: the editor, the
// state in the status bar, the progress bar, the file dialogs, and the few changes
// of the window's views a command brings about. The window implements it; the
// command files never see its widgets.
#include <QIcon>
#include <QList>
#include <QString>
#include <vector>
#include <functional>

#include "codelist/TagInfo.h"
#include "stats/Segments.h"
#include "speakers/Speakers.h"

class QProgressBar;
class QWidget;
class TBackup;
class TFileDialog;
class TFindDialog;
class TRichEdit;
class TWindowState;
struct TSegmentDocument;
struct TDocumentSegments;
struct TStudyFile;
struct TChart;

class TCommandHost {
public:
    virtual ~TCommandHost() = default;

    // The window itself: owner of dialogs, what a busy command disables.
    virtual QWidget &Window() = 0;
    virtual TRichEdit &Editor() = 0;
    virtual TWindowState &State() = 0;
    // The bar beside the panels that shows a command's progress.
    virtual QProgressBar *Progress() = 0;
    virtual TFileDialog &OpenDialog() = 0;
    virtual TFileDialog &SaveDialog() = 0;
    virtual TFindDialog &FindDialog() = 0;
    virtual TBackup &Backup() = 0;

    // The encoding label at the right end of the status bar.
    virtual void SetEncoding(const QString &encoding) = 0;
    // The coding panel and the context menu show list with its images (empty: none).
    virtual void ShowCodeList(const TTagArray &list, const QList<QIcon> &images) = 0;
    // A code list is loaded: the editor, the coding panel and the commands that need
    // one become available, the backup starts.
    virtual void CodeListReady() = 0;
    // Code List is available for a document that is not blank.
    virtual void UpdateCodeListCommand() = 0;
    // Statistics is available.
    virtual void EnableStatistics() = 0;
    // Save is available: a memo can change the document before any code list is loaded.
    virtual void EnableSave() = 0;
    // The editor takes the focus, once the window is enabled again.
    virtual void FocusEditor() = 0;
    // A command changed the document's text (coding, Auto Code, Open File): what
    // follows the text catches up now, not after a pause as in typing.
    virtual void TextChangedByCommand() = 0;
    // The segments pane, shown, over several documents read with tags.
    virtual void ShowSegmentsOf(const QList<TSegmentDocument> &documents, const TTagArray &tags) = 0;
    // The same, filled as the documents come: shown empty, then each batch's rows
    // added and painted.
    virtual void BeginSegmentsOf(const TTagArray &tags) = 0;
    virtual void AppendSegmentsOf(std::vector<TDocumentSegments> &&documents) = 0;
    // The same with the rows to show in each document (a query's results).
    virtual void ShowSegmentRows(const QList<TSegmentDocument> &documents, const QList<TSegmentList> &rows,
                                 const TTagArray &tags) = 0;
    // Selects [start, start + length) of the document at path, opening it first
    // (asking about unsaved work) when another is open.
    virtual void ShowPlace(const QString &path, int start, int length) = 0;

    // The study open in the window, if any: the study commands start on its
    // documents and code list.
    virtual const TStudyFile *OpenStudy() { return nullptr; }
    // A study's file written by a command (Import Project Documents), to open.
    virtual void OpenStudyFile(const QString &) {}
    // The open study changed by a command: written to its file and shown.
    virtual void ChangeStudy(const TStudyFile &) {}
    // Open File has shown a document; Save has written the document from to path
    // to (the same path, or a new one).
    virtual void DocumentOpened(const QString &) {}
    virtual void DocumentSaved(const QString &, const QString &) {}
    // The segments pane, shown, with only these codes' segments (indexes into its
    // code list): of the open document (Tags), or of what it lists.
    virtual void FilterSegments(const QList<int> &codes, bool openDocument) = 0;
    // The charts dock shows charts (a run's, replacing the last run's); activating
    // a bar or cell calls activate with the chart's name, row and column.
    virtual void ShowCharts(const QList<TChart> &charts,
                            std::function<void(const QString &, int, int)> activate) = 0;
    // The rule that finds speaker labels, in the pattern dialect.
    virtual QString SpeakerPattern() const { return DefaultSpeakerPattern; }
};
