/*
 * Lists coded segments in a table with filters, an order and exports, and leads from a row to its
 * place in the text. The rows come either from the attached editor, whose changes are followed
 * after a pause, or from several documents handed in, which do not follow the editor. Changes to
 * the model go through fill, which keeps the user's place in the list, except when documents are
 * appended by place. While the pane is hidden, work is put off with the flags listPending and
 * stale, and showEvent catches up. Activating a row or exporting first catches up with the text.
 */
#include "app/SegmentsPane.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Dialogs.h"
#include "codelist/CodeTree.h"
#include "platform/CodePage.h"
#include "platform/Colors.h"
#include "platform/Messages.h"
#include "editor/RichEdit.h"

namespace {

// The context with the segment's own text in bold, the text before it cut from the
// left so that the segment stays in sight.
class TContextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the cell in two stages: the style paints everything but the text, then the text is
    // drawn in three pieces with the middle one in bold. Cells without a mark are left to the base
    // class.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariant mark = index.data(TSegmentsModel::MarkRole);
        if (!mark.isValid())
            return QStyledItemDelegate::paint(painter, option, index);
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Emptied so that the style draws only the background, selection and focus; otherwise the
        // plain text would lie under the pieces drawn below.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

        const QPoint m = mark.toPoint();
        const QString before = text.left(m.x()), marked = text.mid(m.x(), m.y()), after = text.mid(m.x() + m.y());
        QFont bold = opt.font;
        bold.setBold(true);
        const QFontMetrics normalMetrics(opt.font), boldMetrics(bold);
        const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget).adjusted(2, 0, -2, 0);
        // The marked text takes its width first, and the text before it gets at most half of what
        // remains. In a cell of 300 with a mark of 60, the text before may take 120, so the mark
        // starts no further right than that and some room stays for what follows.
        const int markWidth = std::min(boldMetrics.horizontalAdvance(marked), r.width());
        const int beforeWidth = std::min(normalMetrics.horizontalAdvance(before), std::max(0, (r.width() - markWidth) / 2));
        const QString shownBefore = normalMetrics.elidedText(before, Qt::ElideLeft, beforeWidth);

        // The view uses the same painter for the cells that follow, so the clip, pen and font set
        // here must be undone by the restore at the end.
        painter->save();
        painter->setClipRect(r);
        painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        int x = r.left();
        const int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine;
        painter->setFont(opt.font);
        painter->drawText(QRect(x, r.top(), beforeWidth, r.height()), flags, shownBefore);
        // Moves on by the width really drawn, which can be less than the width allowed, so no gap
        // opens before the mark.
        x += normalMetrics.horizontalAdvance(shownBefore);
        painter->setFont(bold);
        painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), flags,
                          boldMetrics.elidedText(marked, Qt::ElideRight, r.right() - x));
        x += markWidth;
        painter->setFont(opt.font);
        // Nothing is drawn after the mark when it already fills the cell.
        if (x < r.right())
            painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), flags,
                              normalMetrics.elidedText(after, Qt::ElideRight, r.right() - x));
        painter->restore();
    }
};

// Enter and Return activate the current row on every platform.
class TSegmentsView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Returns without calling the base class, so that one key press gives one activated
        // signal. Without a current row the key is handled as usual.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            emit activated(currentIndex());
            return;
        }
        QTreeView::keyPressEvent(e);
    }
};

} // namespace

// ---------------------------------------------------------------- the pane

TSegmentsPane::TSegmentsPane(QWidget *parent)
    : QWidget(parent), model(new TSegmentsModel(this)), codesButton(new QToolButton(this)),
      codesMenu(new QMenu(this)), speakersButton(new QToolButton(this)), speakersMenu(new QMenu(this)),
      filterEdit(new QLineEdit(this)), orderBox(new QComboBox(this)), followTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("SegmentsPane"));
    // Shown while the open document has speakers' turns.
    speakersButton->setObjectName(QStringLiteral("btnSpeakers"));
    speakersButton->setText(QStringLiteral("Speakers"));
    speakersButton->setToolTip(QStringLiteral("Show the segments of these speakers"));
    speakersButton->setMenu(speakersMenu);
    speakersButton->setPopupMode(QToolButton::InstantPopup);
    speakersButton->setVisible(false);
    codesButton->setText(QStringLiteral("Codes"));
    codesButton->setToolTip(QStringLiteral("Show the segments of these codes"));
    codesButton->setMenu(codesMenu);
    codesButton->setPopupMode(QToolButton::InstantPopup);
    filterEdit->setPlaceholderText(QStringLiteral("Filter by text"));
    filterEdit->setAccessibleName(QStringLiteral("Filter segments by text"));
    filterEdit->setClearButtonEnabled(true);
    // Room for a word at any width of the pane.
    filterEdit->setMinimumWidth(filterEdit->fontMetrics().horizontalAdvance(QStringLiteral("Filter by text")) + 40);
    // Only segments that carry a memo (shown where the memos are known).
    memoBox = new QCheckBox(QStringLiteral("Memos"), this);
    memoBox->setObjectName(QStringLiteral("memoBox"));
    memoBox->setToolTip(QStringLiteral("Only segments with a memo"));
    memoBox->setVisible(false);
    // Like the other filters, this one changes the model inside fill, so the current row stays
    // selected if it passes the filter.
    connect(memoBox, &QCheckBox::toggled, this, [this](bool on) { fill([&] { model->SetMemoFilter(on); }); });
    // The positions are cast to TSegmentOrder and back, so the items must stay in the order of
    // that type.
    orderBox->addItems({QStringLiteral("By place"), QStringLiteral("By code"), QStringLiteral("By text")});
    auto *html = new QToolButton(this);
    html->setText(QStringLiteral("HTML..."));
    html->setToolTip(QStringLiteral("Export the segments shown as a page of quotes"));
    html->setObjectName(QStringLiteral("btnExportHtml"));
    auto *csv = new QToolButton(this);
    csv->setText(QStringLiteral("CSV..."));
    csv->setToolTip(QStringLiteral("Export the segments shown as a table"));
    csv->setObjectName(QStringLiteral("btnExportCsv"));

    // Made after the filters and before the count, so that the keyboard and a
    // screen reader meet them in the order they are seen.
    view = new TSegmentsView(this);
    view->setAccessibleName(QStringLiteral("Coded segments"));
    summary = new QLabel(this);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true); // no row is measured: 50 000 rows cost nothing
    view->setAllColumnsShowFocus(true);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of a delegate set for a column; being a child of the view is
    // what gets it deleted.
    contextDelegate = new TContextDelegate(view);
    view->header()->setStretchLastSection(true);
    view->header()->setSectionsMovable(false);
    auto *moveToNew = new QAction(QStringLiteral("Move to New Code…"), view);
    moveToNew->setObjectName(QStringLiteral("actMoveToNewCode"));
    view->addAction(moveToNew);
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(moveToNew, &QAction::triggered, this, [this] {
        // The rows must be those of the text as it is now.
        if (followTimer->isActive())
            Refresh();
        // Checked after the refresh, which can have removed the selected rows. New codes are made
        // only from rows of the open document, so a list of several documents sends nothing.
        if (!model->SeveralDocuments() && !SelectedRows().isEmpty())
            emit MoveToNewCodeWanted(SelectedRows());
    });

    // Two rows, so that a narrow pane still has room for the filter: what to show,
    // then how to order and export it.
    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(codesButton);
    filters->addWidget(speakersButton);
    filters->addWidget(filterEdit, 1);
    filters->addWidget(memoBox);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(orderBox);
    bar->addStretch(1);
    bar->addWidget(html);
    bar->addWidget(csv);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(filters);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    layout->addWidget(summary);
    // The count's text changes while one types in the filter: it must not widen the pane.
    summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    // A single shot that is started again by each change: it fires once, after the typing has
    // paused.
    followTimer->setSingleShot(true);
    followTimer->setInterval(FollowDelayMs);
    connect(followTimer, &QTimer::timeout, this, &TSegmentsPane::Refresh);
    connect(filterEdit, &QLineEdit::textChanged, this, &TSegmentsPane::SetTextFilter);
    // A combo box reports -1 when nothing is chosen; the clamp turns that into the first order
    // instead of an invalid value.
    connect(orderBox, &QComboBox::currentIndexChanged, this,
            [this](int i) { SetOrder(TSegmentOrder(std::clamp(i, 0, 2))); });
    connect(html, &QToolButton::clicked, this, &TSegmentsPane::ExportHtml);
    connect(csv, &QToolButton::clicked, this, &TSegmentsPane::ExportCsv);
    // A row is followed by keyboard activation and by a single click alike; ActivateRow checks the
    // row number itself.
    connect(view, &QTreeView::activated, this, [this](const QModelIndex &i) { ActivateRow(i.row()); });
    connect(view, &QTreeView::clicked, this, [this](const QModelIndex &i) { ActivateRow(i.row()); });
    connect(model, &TSegmentsModel::CountsChanged, this, &TSegmentsPane::rebuildCodeMenu);
    connect(model, &QAbstractItemModel::modelReset, this, &TSegmentsPane::rebuildSpeakerMenu);
    // Needed besides the model's reset: a rebuild that was skipped because the menu was open is
    // made up for when it is next opened.
    connect(speakersMenu, &QMenu::aboutToShow, this, &TSegmentsPane::rebuildSpeakerMenu);
    // Fills the menu once now, so that it has its first entry before the model has sent a signal.
    rebuildCodeMenu();
}

TSegmentsPane::~TSegmentsPane() = default;

// The selection model lists rows in no promised order, so they are sorted from top to bottom for
// the receivers.
QList<int> TSegmentsPane::SelectedRows() const
{
    QList<int> out;
    for (const QModelIndex &i : view->selectionModel()->selectedRows())
        out << i.row();
    std::sort(out.begin(), out.end());
    return out;
}

// Attaches the pane to another editor, or to none when e is null, which empties the list. The old
// editor is disconnected first; otherwise its changes would still refresh a pane that shows
// another text.
void TSegmentsPane::SetEditor(TRichEdit *e)
{
    if (editor)
        disconnect(editor, nullptr, this, nullptr);
    editor = e;
    if (editor) {
        connect(editor, &TRichEdit::Changed, this, &TSegmentsPane::editorChanged);
        // Undo and redo are commands: the pane shows their result at once.
        connect(editor, &TRichEdit::Stepped, this, &TSegmentsPane::FollowCommand);
    }
    fill([&] { model->SetDocument(editor ? editor->Text() : QString(), tags); });
}

void TSegmentsPane::SetCodeList(const TTagArray &codes)
{
    tags = codes;
    // A hidden pane reads the document once it is shown: a Code List on a long
    // document need not wait for it.
    if (editor && !isVisible()) {
        // The codes are already stored in tags, so the flag is enough for showEvent or Refresh to
        // read the document with them later.
        listPending = true;
        return;
    }
    listPending = false;
    fill([&] { model->SetDocument(editor ? editor->Text() : QString(), tags); });
}

// Switches the pane to the given documents. The timer is stopped and the pending list dropped
// because both concern the open document, which is no longer what is shown.
void TSegmentsPane::ShowDocuments(const QList<TSegmentDocument> &documents, const TTagArray &codes)
{
    followTimer->stop();
    listPending = false;
    fill([&] { model->SetDocuments(documents, codes); });
}

// Empties the list and sets its codes, ready for AppendDocuments to add documents as they are
// done.
void TSegmentsPane::BeginDocuments(const TTagArray &codes)
{
    followTimer->stop();
    listPending = false;
    fill([&] { model->BeginDocuments(codes); });
}

void TSegmentsPane::AppendDocuments(std::vector<TDocumentSegments> &&documents)
{
    // Rows added at the end leave the view where it is; any other order moves them.
    if (model->Order() == TSegmentOrder::ByPlace) {
        // No fill is needed here: the columns were set up when the list was begun, and only the
        // count has to be brought up to date.
        model->AppendDocuments(std::move(documents));
        updateSummary();
    } else {
        fill([&] { model->AppendDocuments(std::move(documents)); });
    }
}

// Shows rows that the caller has worked out itself, instead of having the model find them in the
// texts.
void TSegmentsPane::ShowRows(const QList<TSegmentDocument> &documents, const QList<TSegmentList> &rows,
                             const TTagArray &codes)
{
    followTimer->stop();
    listPending = false;
    fill([&] { model->SetDocuments(documents, rows, codes); });
}

// A dialog set here is used for exports in place of the pane's own.
void TSegmentsPane::SetExportDialog(TFileDialog *dialog) { exportDialog = dialog; }

// Takes a function rather than a name, so that the name is asked for at the moment of an export.
void TSegmentsPane::SetDocumentName(std::function<QString()> name) { documentName = std::move(name); }

void TSegmentsPane::SetFollowDelay(int ms) { followTimer->setInterval(ms); }

void TSegmentsPane::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the pane for the document; nothing in the pane uses it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit EditorWanted();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TSegmentsPane::focusNextPrevChild(bool next)
{
    // Tab goes round the pane's own controls: it never lands in the document, where
    // the next key would edit.
    QList<QWidget *> chain;
    // Walks the window's focus chain once round, from this pane back to itself, and keeps the
    // pane's own controls that are visible, enabled and reachable by Tab.
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain())
        if (isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    if (chain.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget *focus = focusWidget();
    qsizetype at = chain.indexOf(focus);
    // When the focus is on none of these controls, the start is chosen so that the step below
    // lands on the first one going forward and on the last one going back.
    at = at < 0 ? (next ? -1 : 0) : at;
    // Going back adds the size less one instead of subtracting, so the number never turns
    // negative. With 5 controls, forward from 4 gives 5 % 5 = 0, and back from 0 gives 4 % 5 = 4.
    chain.value((at + (next ? 1 : chain.size() - 1)) % chain.size())->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // True tells Qt that the focus has been dealt with, so it does not look for a control outside
    // the pane.
    return true;
}

void TSegmentsPane::SetMemoSource(TSegmentsModel::TMemoSource source)
{
    // Has to be read before the move in the next line, after which source no longer reliably holds
    // its function.
    memoBox->setVisible(bool(source));
    model->SetMemoSource(std::move(source));
}

void TSegmentsPane::editorChanged()
{
    // A list of several documents is not tied to the editor's text, so typing does not disturb it.
    if (model->SeveralDocuments())
        return;
    // Typing goes on: follow after a pause, and only while the pane is seen.
    if (isVisible())
        followTimer->start();
    else
        stale = true;
}

void TSegmentsPane::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A pending code list goes first and makes a refresh unnecessary, since it reads the editor's
    // whole text too. The pane already counts as visible here, so SetCodeList does not put the
    // work off again.
    if (listPending)
        SetCodeList(tags);
    else if (stale)
        Refresh();
}

// Follows a finished command at once instead of waiting for the pause. Stopping the timer keeps
// the same change from being read a second time.
void TSegmentsPane::FollowCommand()
{
    followTimer->stop();
    // A hidden pane reads the text once it is shown.
    if (!isVisible() && editor && !model->SeveralDocuments()) {
        stale = true;
        return;
    }
    Refresh();
}

// Brings the rows in line with the editor's text now. It does nothing without an editor or while
// several documents are shown, so it may be called at any time.
void TSegmentsPane::Refresh()
{
    followTimer->stop();
    stale = false;
    if (!editor || model->SeveralDocuments())
        return;
    // New codes need the document set afresh together with tags; without them the model only has
    // to update to the changed text.
    if (listPending) {
        listPending = false;
        fill([&] { model->SetDocument(editor->Text(), tags); });
        return;
    }
    const QString text = editor->Text();
    fill([&] { model->UpdateDocument(text); });
}

// Keeps the current row and the first row in sight on the same segments, where
// they still exist, across a change of the rows.
void TSegmentsPane::fill(const std::function<void()> &change)
{
    // A row is remembered by its document and segment number, because row numbers shift when rows
    // change. The number is widened to 64 bits so that -1 can mean no row without clashing with a
    // real unsigned number.
    const auto idAt = [&](const QModelIndex &i) -> std::pair<int, qint64> {
        if (!i.isValid() || i.row() >= model->rowCount())
            return {0, -1};
        return {model->DocumentAt(i.row()), model->SegmentAt(i.row()).Id};
    };
    // Both places must be taken before the change runs; afterwards the same positions would belong
    // to other segments.
    const auto current = idAt(view->currentIndex());
    const auto top = idAt(view->indexAt(QPoint(1, 1)));
    const int oldTopRow = view->indexAt(QPoint(1, 1)).row();
    change();
    // The context column comes after the document column when there is one, and
    // before the memo column.
    const int contextColumn = model->SeveralDocuments() ? 5 : 4;
    // The context column moves between 4 and 5 as the document column comes and goes, so the
    // delegate is also taken off the columns that do not hold it. A null delegate gives a column
    // back to the view's ordinary one.
    for (int column = 4; column <= 6; ++column)
        view->setItemDelegateForColumn(column, column == contextColumn ? contextDelegate : nullptr);
    sizeColumns();
    if (top.second >= 0) {
        const int row = model->RowOf(top.first, quint32(top.second));
        // When the top segment is gone, the list stays near where it was: old top row 40 with 12
        // rows left gives row 11. An empty list gives -1 and is not scrolled.
        const int r = row >= 0 ? row : std::min(oldTopRow, model->rowCount() - 1);
        if (r >= 0)
            view->scrollTo(model->index(r, 0), QAbstractItemView::PositionAtTop);
    }
    if (current.second >= 0) {
        const int row = model->RowOf(current.first, quint32(current.second));
        // Set through the selection model, which sends neither clicked nor activated, so restoring
        // the row does not move the editor. If the segment is filtered out, no row is chosen.
        if (row >= 0)
            view->selectionModel()->setCurrentIndex(model->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    updateSummary();
}

void TSegmentsPane::sizeColumns()
{
    // Narrow columns for the code, the segment and its place, so that the context
    // is in sight in a pane a third of the window wide; the user widens them.
    QHeaderView *header = view->header();
    // Widths are set only when the number of columns changes, so those the user has dragged
    // survive filtering and typing.
    if (header->count() == sizedColumns)
        return;
    sizedColumns = header->count();
    const QFontMetrics fm = view->fontMetrics();
    const int pad = 2 * fm.averageCharWidth() + 4;
    // The last column is left out because it stretches over the remaining room.
    for (int section = 0; section < header->count() - 1; ++section) {
        const QString head = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        const bool place = head == QLatin1String("Line") || head == QLatin1String("Column");
        // Line and Column are as wide as their headings, the others as wide as the word "Segment".
        // With that word 50 wide and a pad of 18, a column gets 68, the first one 84, and a
        // context that is not last 204.
        const int width = fm.horizontalAdvance(place ? head : QStringLiteral("Segment")) + pad;
        // Before the memo column, the context still takes the most room.
        header->resizeSection(section, head == QLatin1String("Context") ? 3 * width : width + (section == 0 ? 16 : 0));
    }
}

void TSegmentsPane::rebuildCodeMenu()
{
    const TTagArray &codes = model->Codes();
    // The ticks are read before the menu is cleared, which deletes its actions, and are put back
    // by the code's index in the list.
    QList<int> checked;
    for (QAction *a : codesMenu->actions())
        if (a->isCheckable() && a->isChecked())
            checked << a->data().toInt();
    codesMenu->clear();
    // Not checkable, which is how the loops over the menu tell it and the separators from the
    // codes.
    QAction *all = codesMenu->addAction(QStringLiteral("All codes (%1)").arg(model->TotalCount()));
    connect(all, &QAction::triggered, this, [this] { SetCodeFilter({}); });
    codesMenu->addSeparator();
    // In tree order, each code indented under its parent.
    const TCodeTree tree = CodeTreeOf(codes);
    // The loop runs in tree order, but i remains the index in the code list, which is what the
    // model and the actions' data use.
    for (int i : tree.Order()) {
        if (IsSeparator(codes[i])) {
            codesMenu->addSeparator();
            continue;
        }
        // A code whose tags cannot be read as a pattern has no count to show, so its entry says
        // that instead.
        const QString error = model->CodeError(i);
        // Three en spaces for each level: a code at depth 2 is indented by six.
        const QString name = QString(3 * tree.Depth[i], QChar(0x2002)) + FromAnsi(codes[i].Name);
        QAction *a = codesMenu->addAction(ColorSwatch(codes[i].Color),
                                          error.isEmpty() ? QStringLiteral("%1 (%2)").arg(name).arg(model->CodeCount(i))
                                                          : QStringLiteral("%1 (tags are no valid pattern)").arg(name));
        a->setToolTip(error);
        a->setCheckable(true);
        a->setChecked(checked.contains(i));
        a->setData(i);
        // Connected after the tick is set, so that building the menu does not start a filter for
        // each ticked code. A toggle gathers all ticks anew; when none is left the list is empty,
        // the same value "All codes" passes.
        connect(a, &QAction::toggled, this, [this] {
            QList<int> codes;
            for (QAction *x : codesMenu->actions())
                if (x->isCheckable() && x->isChecked())
                    codes << x->data().toInt();
            fill([&] { model->SetCodeFilter(codes); });
        });
    }
    updateSummary();
}

void TSegmentsPane::rebuildSpeakerMenu()
{
    const QStringList speakers = model->Speakers();
    speakersButton->setVisible(model->HasSpeakerColumn());
    // The names now in the menu are compared with the model's, since a model reset is often only a
    // filter or a new order and leaves the speakers unchanged.
    QStringList listed;
    for (QAction *a : speakersMenu->actions())
        if (a->isCheckable())
            listed << a->data().toString();
    if (listed == speakers)
        return; // also keeps the item being toggled alive
    // Kept by name and not by position, so a tick stays with its speaker when others are added
    // before it.
    QStringList checked;
    for (QAction *a : speakersMenu->actions())
        if (a->isCheckable() && a->isChecked())
            checked << a->data().toString();
    if (speakersMenu->isVisible())
        return; // not while the user picks from it
    speakersMenu->clear();
    QAction *all = speakersMenu->addAction(QStringLiteral("All speakers"));
    connect(all, &QAction::triggered, this, [this] { SetSpeakerFilter({}); });
    speakersMenu->addSeparator();
    for (const QString &name : speakers) {
        QAction *a = speakersMenu->addAction(name);
        a->setCheckable(true);
        a->setChecked(checked.contains(name));
        a->setData(name);
        connect(a, &QAction::toggled, this, [this] {
            QStringList chosen;
            for (QAction *x : speakersMenu->actions())
                if (x->isCheckable() && x->isChecked())
                    chosen << x->data().toString();
            fill([&] { model->SetSpeakerFilter(chosen); });
        });
    }
}

void TSegmentsPane::SetSpeakerFilter(const QStringList &speakers)
{
    for (QAction *a : speakersMenu->actions()) {
        if (!a->isCheckable())
            continue;
        // Blocks the toggled signal while the tick is set; otherwise each changed tick would
        // filter the list by a half-finished choice. The single fill after the loop applies the
        // whole choice once.
        const QSignalBlocker block(a);
        a->setChecked(speakers.contains(a->data().toString()));
    }
    fill([&] { model->SetSpeakerFilter(speakers); });
}

// Sets the filter from code and makes the menu's ticks agree with it. The numbers are indexes into
// the code list, and an empty list shows all codes.
void TSegmentsPane::SetCodeFilter(const QList<int> &codes)
{
    for (QAction *a : codesMenu->actions()) {
        if (!a->isCheckable())
            continue;
        const QSignalBlocker block(a);
        a->setChecked(codes.contains(a->data().toInt()));
    }
    fill([&] { model->SetCodeFilter(codes); });
}

// Shows the given codes without a text filter that might hide some of their segments.
// SetTextFilter is called directly because clearing a box that is already empty sends no signal.
// The filters by speaker and memo are left as they are.
void TSegmentsPane::FilterTo(const QList<int> &codes)
{
    filterEdit->clear();
    SetTextFilter(QString());
    SetCodeFilter(codes);
}

void TSegmentsPane::SetTextFilter(const QString &text)
{
    // When the call comes from typing, the box already holds the text and is not touched, which
    // leaves the cursor in place. When it comes from code, the blocked signal keeps this method
    // from being entered again.
    if (filterEdit->text() != text) {
        const QSignalBlocker block(filterEdit);
        filterEdit->setText(text);
    }
    fill([&] { model->SetTextFilter(text); });
}

void TSegmentsPane::SetOrder(TSegmentOrder order)
{
    // The same guard as for the text filter: a choice made in the box comes here with the box
    // already set, and one made in code must not come back as a signal.
    if (orderBox->currentIndex() != int(order)) {
        const QSignalBlocker block(orderBox);
        orderBox->setCurrentIndex(int(order));
    }
    fill([&] { model->SetOrder(order); });
}

// The total is what the model holds, the other number what the filters let through: 12 rows of 12
// read "12 segments", 3 of them "3 of 12 segments".
void TSegmentsPane::updateSummary()
{
    const int total = model->TotalCount(), shown = model->rowCount();
    const QString segments = total == 1 ? QStringLiteral("segment") : QStringLiteral("segments");
    summary->setText(shown == total ? QStringLiteral("%1 %2").arg(total).arg(segments)
                                    : QStringLiteral("%1 of %2 %3").arg(shown).arg(total).arg(segments));
}

void TSegmentsPane::ActivateRow(int row)
{
    if (row < 0 || row >= model->rowCount())
        return;
    const TSegment &s = model->SegmentAt(row);
    // These documents need not be the one in the editor, so only the path and place are sent on
    // and the editor is left alone.
    if (model->SeveralDocuments()) {
        emit DocumentSegmentActivated(model->PathAt(row), s.Start, s.Length);
        return;
    }
    // The text may have changed since the last follow: catch up first, so the place
    // is that of the text the editor holds.
    if (followTimer->isActive() || stale) {
        // The number is copied first because s refers into the model, whose rows the refresh may
        // replace.
        const quint32 id = s.Id;
        Refresh();
        // A single document has number 0. If the segment no longer exists in the present text,
        // nothing is selected.
        row = model->RowOf(0, id);
        if (row < 0)
            return;
    }
    const TSegment &now = model->SegmentAt(row);
    // Without an editor the signal below is still sent.
    if (editor) {
        editor->SelectToShow(now.Start, now.Length);
        editor->centerCursor();
    }
    emit SegmentActivated(now.Start, now.Length);
}

void TSegmentsPane::ExportHtml() { exportTo(true); }

void TSegmentsPane::ExportCsv() { exportTo(false); }

void TSegmentsPane::exportTo(bool html)
{
    RunCommand([&] {
        TFileDialog *dialog = exportDialog;
        if (!dialog) {
            // Made at the first export and then kept for later ones.
            if (!ownDialog)
                ownDialog = std::make_unique<TFileDialog>(this, TFileDialog::Save);
            dialog = ownDialog.get();
        }
        // All properties are set on each export, as the same dialog serves both formats.
        dialog->Title = html ? QStringLiteral("Export Segments as HTML") : QStringLiteral("Export Segments as CSV");
        dialog->Filter = html ? QStringLiteral("HTML page|*.htm;*.html") : QStringLiteral("CSV table|*.csv");
        dialog->Extension = html ? QStringLiteral(".htm") : QStringLiteral(".csv");
        dialog->ConfirmOverwrite = true;
        dialog->FilterIndex = 1;
        if (!dialog->Execute())
            return;
        // Done after the dialog closes and before the quotes are taken, so that the file matches
        // the text the editor holds at that moment.
        if (!model->SeveralDocuments() && (followTimer->isActive() || stale))
            Refresh();
        const TQuoteList quotes = model->Quotes();
        // Only the page takes a document name, and only for a single document; for several, an
        // empty name is passed.
        if (html)
            WriteSegmentsHtml(quotes, model->Codes(), dialog->FileName,
                              documentName && !model->SeveralDocuments() ? documentName() : QString());
        else
            WriteSegmentsCsv(quotes, model->Codes(), dialog->FileName);
    });
}
