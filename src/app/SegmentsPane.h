#pragma once
// The list of coded segments beside the editor: every segment with its code, text,
// line, column and context; filtered by codes and text, ordered by place, code or
// text; activating a row selects the segment in the editor. A second mode lists
// the segments of several documents read elsewhere.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "codelist/TagInfo.h"
#include "stats/SegmentsModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStyledItemDelegate;
class QTimer;
class QToolButton;
class QTreeView;
class TFileDialog;
class TRichEdit;

class TSegmentsPane : public QWidget {
    Q_OBJECT
public:
    explicit TSegmentsPane(QWidget *parent = nullptr);
    ~TSegmentsPane() override;

    // Follows the editor's changes (after a pause in typing) and selects activated
    // segments in it. The pane does not own it.
    void SetEditor(TRichEdit *editor);
    // A newly loaded code list: everything is extracted again.
    void SetCodeList(const TTagArray &tags);
    // The several-documents mode; SetEditor or SetCodeList go back to the editor.
    void ShowDocuments(const QList<TSegmentDocument> &documents, const TTagArray &tags);
    // The same, filled as the documents come: empty at first, then their rows added
    // batch by batch.
    void BeginDocuments(const TTagArray &tags);
    void AppendDocuments(std::vector<TDocumentSegments> &&documents);
    // The same with the rows to show (see TSegmentsModel::SetDocuments).
    void ShowRows(const QList<TSegmentDocument> &documents, const QList<TSegmentList> &rows, const TTagArray &tags);
    // The save dialog the export buttons use (the pane makes one when none is given).
    void SetExportDialog(TFileDialog *dialog);
    // The open document's name, for the title of an exported page.
    void SetDocumentName(std::function<QString()> name);
    // How long the pane waits after typing before it follows (FollowDelayMs at first).
    void SetFollowDelay(int ms);
    // The memos of the editor's text: a memo column and a filter for segments with one.
    void SetMemoSource(TSegmentsModel::TMemoSource source);

    // How long the pane waits after a change of the text before it follows.
    static constexpr int FollowDelayMs = 300;

    TSegmentsModel *Model() const { return model; }
    // The rows selected, rising.
    QList<int> SelectedRows() const;
    QTreeView *View() const { return view; }

public slots:
    // Follows the editor now.
    void Refresh();
    // After a command that changed the text (coding, Auto Code, undo, redo): follows
    // now, or, while the pane is hidden, once it is shown.
    void FollowCommand();
    // Selects the row's segment in the editor and scrolls it into view (or, with
    // several documents, announces the document and place).
    void ActivateRow(int row);
    void SetCodeFilter(const QList<int> &codes);
    // Only these codes' segments, whatever text filter was typed.
    void FilterTo(const QList<int> &codes);
    void SetSpeakerFilter(const QStringList &speakers);
    void SetTextFilter(const QString &text);
    void SetOrder(TSegmentOrder order);
    void ExportHtml();
    void ExportCsv();

signals:
    // A segment of the open document was activated: its place, begin tag to end tag.
    void SegmentActivated(int start, int length);
    // A segment of one of several documents was activated.
    void DocumentSegmentActivated(const QString &path, int start, int length);
    // The user leaves the pane for the document (Escape).
    void EditorWanted();
    // "Move to New Code…" on the selected rows of the open document (rising).
    void MoveToNewCodeWanted(const QList<int> &rows);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void editorChanged();
    void fill(const std::function<void()> &change);
    void rebuildCodeMenu();
    void rebuildSpeakerMenu();
    void sizeColumns();
    int sizedColumns = -1; // the number of columns sized last
    void updateSummary();
    void exportTo(bool html);

    QPointer<TRichEdit> editor;
    TTagArray tags;
    TSegmentsModel *model;
    QToolButton *codesButton;
    QMenu *codesMenu;
    QToolButton *speakersButton;
    QMenu *speakersMenu;
    QLineEdit *filterEdit;
    QComboBox *orderBox;
    QTimer *followTimer;
    QTreeView *view = nullptr;
    QLabel *summary = nullptr;
    std::function<QString()> documentName;
    QStyledItemDelegate *contextDelegate = nullptr;
    TFileDialog *exportDialog = nullptr;
    std::unique_ptr<TFileDialog> ownDialog;
    bool stale = false; // the editor changed while the pane was hidden
    bool listPending = false; // a code list came while the pane was hidden
    class QCheckBox *memoBox = nullptr;
};
