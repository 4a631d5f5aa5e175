/*
 * Lists the speaker labels found in the editor's text, with turns, characters and notes, and
 * rewrites selected labels as one. Refresh is the path the data takes: the text goes through the
 * turns into the speaker summaries, from which fill rebuilds the rows. A change of the text marks
 * the pane stale; a visible pane refreshes after a pause, a hidden one when it is shown. Merging
 * refreshes first, because its edits are offsets into the text just read, then asks, rewrites the
 * labels and refreshes again.
 */
#include "app/SpeakersPane.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "app/Docks.h"
#include "editor/RichEdit.h"

TSpeakersPane::TSpeakersPane(QWidget *parent)
    : QWidget(parent), turns(std::make_unique<TSpeakerTurns>()), list(new QTreeWidget(this)),
      mergeButton(new QPushButton(QStringLiteral("Merge…"), this)),
      empty(new QLabel(QStringLiteral("No speaker labels (\"Name: \" at a paragraph's start) in the document."), this)),
      followTimer(new QTimer(this))
{
    list->setObjectName(QStringLiteral("speakersList"));
    list->setAccessibleName(QStringLiteral("Speakers"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels({QStringLiteral("Speaker"), QStringLiteral("Turns"), QStringLiteral("Characters"),
                           QStringLiteral("Note")});
    list->header()->setSectionResizeMode(ColNote, QHeaderView::Stretch);
    mergeButton->setObjectName(QStringLiteral("btnMergeSpeakers"));
    mergeButton->setToolTip(QStringLiteral("Rewrite the selected labels as one speaker's"));
    mergeButton->setEnabled(false);
    empty->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(mergeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(empty);
    layout->addWidget(list);
    layout->addLayout(buttons);
    // Starting a running timer begins its wait anew, so a burst of changes ends in one Refresh.
    followTimer->setSingleShot(true);
    followTimer->setInterval(FollowDelayMs);
    connect(followTimer, &QTimer::timeout, this, &TSpeakersPane::Refresh);
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this] { mergeButton->setEnabled(!list->selectedItems().isEmpty()); });
    connect(mergeButton, &QPushButton::clicked, this, &TSpeakersPane::mergeSelected);
    fill();
}

TSpeakersPane::~TSpeakersPane() = default;

void TSpeakersPane::SetEditor(TRichEdit *e)
{
    // Without this the former editor would go on triggering refreshes, and setting the same editor
    // twice would connect it twice.
    if (editor)
        disconnect(editor, nullptr, this, nullptr);
    editor = e;
    if (editor) {
        connect(editor, &TRichEdit::Changed, this, &TSpeakersPane::editorChanged);
        // Undo and redo are commands: their result shows at once.
        connect(editor, &TRichEdit::Stepped, this, [this] {
            if (isVisible())
                Refresh();
        });
    }
    // The rows still belong to the former editor; a hidden pane keeps this mark until showEvent
    // reads the new text.
    stale = true;
    if (isVisible())
        Refresh();
}

void TSpeakersPane::SetFollowDelay(int ms) { followTimer->setInterval(ms); }

void TSpeakersPane::editorChanged()
{
    // Typing goes on: follow after a pause, and only while the pane is seen.
    stale = true;
    if (isVisible())
        followTimer->start();
}

void TSpeakersPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (stale)
        Refresh();
}

void TSpeakersPane::Refresh()
{
    // A refresh made directly also covers a change still waiting for the timer, which would
    // otherwise read the same text again.
    followTimer->stop();
    stale = false;
    // With no editor the text is empty, so the same steps run on an empty string.
    const QString text = editor ? editor->Text() : QString();
    turns->Follow(text);
    speakers = SummarizeSpeakers(*turns, text);
    fill();
}

void TSpeakersPane::fill()
{
    // Taken by name before clear() deletes the items, and set again on the new rows below. A
    // selected label that is gone from the text drops out of the selection.
    const QStringList selected = SelectedSpeakers();
    list->clear();
    const QIcon flag = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    for (const TSpeakerInfo &s : speakers) {
        QStringList alike;
        // A negative Group means the label resembles no other. If "Ann", "Anne" and "Bob" have
        // groups 0, 0 and -1, the row of "Ann" notes "Anne", and "Bob" gets no such note.
        for (const TSpeakerInfo &o : speakers)
            if (s.Group >= 0 && o.Group == s.Group && o.Name != s.Name)
                alike << u'"' + o.Name + u'"';
        QStringList notes;
        if (!alike.isEmpty())
            notes << QStringLiteral("like %1").arg(alike.join(QLatin1String(", ")));
        if (s.Unlikely)
            notes << QStringLiteral("likely not a speaker: %1").arg(s.Why);
        auto *item = new QTreeWidgetItem(list, {s.Name, QString::number(s.Turns), QString::number(s.Characters),
                                                notes.join(QLatin1String("; "))});
        item->setTextAlignment(ColTurns, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(ColCharacters, Qt::AlignRight | Qt::AlignVCenter);
        if (!notes.isEmpty()) {
            item->setIcon(ColNote, flag);
            item->setToolTip(ColSpeaker, item->text(ColNote));
            item->setToolTip(ColNote, item->text(ColNote));
        }
        item->setSelected(selected.contains(s.Name));
    }
    // The note column is left out: it stretches over whatever width the others leave.
    for (int c = ColSpeaker; c < ColNote; ++c)
        list->resizeColumnToContents(c);
    empty->setVisible(speakers.empty());
    list->setVisible(!speakers.empty());
    mergeButton->setEnabled(!list->selectedItems().isEmpty());
}

QStringList TSpeakersPane::SelectedSpeakers() const
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            names << list->topLevelItem(i)->text(ColSpeaker);
    return names;
}

void TSpeakersPane::mergeSelected()
{
    const QStringList from = SelectedSpeakers();
    if (from.isEmpty())
        return;
    // The label used most is offered: the others are most likely its misspellings.
    QStringList offered = from;
    // Ties keep the order of the list: turns of 3, 12 and 3 give the label with 12 first, then the
    // two others as they stood. The first entry is the one preselected in the dialog, where
    // another name may also be typed.
    std::stable_sort(offered.begin(), offered.end(), [this](const QString &a, const QString &b) {
        const auto turnsOf = [this](const QString &name) {
            for (const TSpeakerInfo &s : speakers)
                if (s.Name == name)
                    return s.Turns;
            return 0;
        };
        return turnsOf(a) > turnsOf(b);
    });
    bool ok = false;
    const QString into = QInputDialog::getItem(this, QStringLiteral("Merge Speakers"),
                                               QStringLiteral("The selected labels become:"), offered, 0, true, &ok)
                             .trimmed();
    // A cancelled dialog still returns the preselected name, so ok has to be tested as well as the
    // text.
    if (ok && !into.isEmpty())
        Merge(from, into);
}

// Returns true once labels were rewritten. With no editor, no edits to make or no Yes to the
// question, it returns false, leaves the text alone and emits nothing.
bool TSpeakersPane::Merge(const QStringList &from, const QString &into)
{
    if (!editor)
        return false;
    Refresh(); // the labels as they stand now
    const QString text = editor->Text();
    const std::vector<TLabelEdit> edits = MergeEdits(*turns, from, into);
    if (edits.empty())
        return false;
    // The name and the description go into one arg call, so a "%3" inside a name is not taken for
    // a place to fill.
    const QString question = QStringLiteral("%1 labels become \"%2\":\n%3\nRewrite them?")
                                 .arg(edits.size())
                                 .arg(into, DescribeLabelEdits(text, edits, 12));
    if (Dialogs().Confirm(window(), question, false) != TAnswer::Yes)
        return false;
    // From the end, so the places before stay where they are; one edit block is
    // one undo step.
    QTextCursor c(editor->document());
    c.beginEditBlock();
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
        const int from = editor->DocPos(e->Start);
        // A cursor reports the format of the character before it, so it must stand one past the
        // label's start; at the start itself it would report the preceding character's.
        c.setPosition(from + 1);
        const QTextCharFormat format = c.charFormat(); // of the label's first character
        c.setPosition(from);
        // The label is now selected from its start to its end, and insertText replaces the
        // selection.
        c.setPosition(editor->DocPos(e->Start + e->Length), QTextCursor::KeepAnchor);
        c.insertText(e->Name, format);
    }
    c.endEditBlock();
    // Done before the signal, so its receivers find the pane already showing the new labels.
    Refresh();
    emit LabelsMerged();
    return true;
}

QString DescribeLabelEdits(const QString &text, const std::vector<TLabelEdit> &edits, int limit)
{
    QString out;
    int line = 1, at = 0, shown = 0;
    for (const TLabelEdit &e : edits) {
        if (shown == limit)
            break;
        line += int(QStringView(text).mid(at, e.Start - at).count(u'\n'));
        at = e.Start;
        out += QStringLiteral("line %1: %2 \u2192 %3\n").arg(line).arg(text.mid(e.Start, e.Length), e.Name);
        ++shown;
    }
    if (int(edits.size()) > shown)
        out += QStringLiteral("and %1 more\n").arg(int(edits.size()) - shown);
    return out;
}

QDockWidget *AddSpeakersDock(QMainWindow &window, TSpeakersPane *pane)
{
    pane->setObjectName(QStringLiteral("speakersPane"));
    QDockWidget *dock = AddPaneDock(window, pane, QStringLiteral("Speakers"), QStringLiteral("dockSpeakers"),
                                    QStringLiteral("actSpeakers"), QKeySequence(Qt::SHIFT | Qt::Key_F8));
    // At first wide enough for the notes, as the segments pane is.
    QObject::connect(dock, &QDockWidget::visibilityChanged, dock, [&window, dock, sized = false](bool visible) mutable {
        // The flag lives in the lambda, so the width is set at the first showing and a width the
        // user chooses later stays.
        if (visible && !sized) {
            sized = true;
            window.resizeDocks({dock}, {window.width() / 3}, Qt::Horizontal);
        }
    });
    QAction *toggle = dock->toggleViewAction();
    toggle->setShortcutContext(Qt::WindowShortcut);
    // An action's shortcut works through the widgets it is added to; on the window it can also
    // bring back a hidden dock.
    window.addAction(toggle);
    return dock;
}
