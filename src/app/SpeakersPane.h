#pragma once
// The speakers of the open transcript beside it: each label with its turns and
// characters, labels that look alike or unlike a speaker flagged, and Merge… to
// rewrite some labels as one (a typo, "R 1" for "R1") in one undo step.
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

#include "speakers/Speakers.h"

class QDockWidget;
class QLabel;
class QMainWindow;
class QPushButton;
class QTimer;
class QTreeWidget;
class TRichEdit;

class TSpeakersPane : public QWidget {
    Q_OBJECT
public:
    explicit TSpeakersPane(QWidget *parent = nullptr);
    ~TSpeakersPane() override;

    void SetEditor(TRichEdit *editor);
    // How long the pane waits after typing before it follows (FollowDelayMs at first).
    void SetFollowDelay(int ms);
    static constexpr int FollowDelayMs = 300;
    // Reads the editor's text now.
    void Refresh();

    const std::vector<TSpeakerInfo> &Speakers() const { return speakers; }
    QTreeWidget *List() const { return list; }
    QStringList SelectedSpeakers() const;
    // Rewrites the labels named in from as into, after the user accepts the
    // preview; one undo step. False: nothing was changed.
    bool Merge(const QStringList &from, const QString &into);

    // The columns of the list.
    enum Column { ColSpeaker, ColTurns, ColCharacters, ColNote };

signals:
    // The labels in the document were rewritten.
    void LabelsMerged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void editorChanged();
    void fill();
    void mergeSelected();

    TRichEdit *editor = nullptr;
    std::unique_ptr<TSpeakerTurns> turns;
    std::vector<TSpeakerInfo> speakers;
    QTreeWidget *list;
    QPushButton *mergeButton;
    QLabel *empty;
    QTimer *followTimer;
    bool stale = false;
};

// The Speakers dock of window around pane, hidden at first; its toggle "Speakers"
// (Shift+F8) works anywhere in the window.
QDockWidget *AddSpeakersDock(QMainWindow &window, TSpeakersPane *pane);

// The places a merge changes, one line each ("line 5: Toom → Tom"), at most
// limit of them, then how many more.
QString DescribeLabelEdits(const QString &text, const std::vector<TLabelEdit> &edits, int limit);
