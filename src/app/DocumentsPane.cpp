/*
 * Shows a study's documents in a table that is filtered by name and by one attribute's value, and
 * whose attribute cells are edited in place. The view works on a sorting filter in front of the
 * model, so its row numbers must be mapped back before they are used on the model. A model reset
 * refills the attribute box, that refills the value box, and that sets the filter; an edit refills
 * only the values. Opening a document and adding an attribute are not done here but passed on as
 * signals.
 */
#include "app/DocumentsPane.h"

#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "study/StudyDocuments.h"

namespace {

// An attribute's cell: an editable list of the values the attribute has.
class TValueDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("valueEditor"));
        box->setEditable(true);
        // Typed text goes to the model through setModelData(); the box itself need not take it
        // into its list.
        box->setInsertPolicy(QComboBox::NoInsert);
        // The empty entry lets the user take a value away again by choosing from the list.
        box->addItem(QString());
        box->addItems(index.data(TStudyDocumentsModel::ValuesRole).toStringList());
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast relies on createEditor() making a combo box for every cell. As the box is
        // editable, setCurrentText shows the value even when the list lacks it.
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

} // namespace

TDocumentsPane::TDocumentsPane(TStudyDocumentsModel *model, QWidget *parent) : QWidget(parent), model(model)
{
    filter = new TStudyDocumentsFilter(this);
    filter->setSourceModel(model);
    // Sorting compares the data of this role, not the text the cells display.
    filter->setSortRole(Qt::UserRole + 3);
    filter->setSortCaseSensitivity(Qt::CaseInsensitive);

    bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("documentsBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("documentsName"));
    name->setPlaceholderText(QStringLiteral("Filter by name"));
    name->setClearButtonEnabled(true);
    attribute = new QComboBox(this);
    attribute->setObjectName(QStringLiteral("documentsAttribute"));
    value = new QComboBox(this);
    value->setObjectName(QStringLiteral("documentsValue"));
    newAttribute = new QLineEdit(this);
    newAttribute->setObjectName(QStringLiteral("newAttribute"));
    newAttribute->setPlaceholderText(QStringLiteral("New attribute"));
    auto *add = new QPushButton(QStringLiteral("Add Attribute"), this);
    add->setObjectName(QStringLiteral("addAttribute"));

    view = new QTableView(this);
    view->setObjectName(QStringLiteral("documentsView"));
    view->setModel(filter);
    // A view does not take ownership of its delegate, so the delegate gets the view as its parent
    // to be deleted with it.
    view->setItemDelegate(new TValueDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    // Turning sorting on sorts at once by the header's current column, so the reset to column -1
    // has to follow it.
    view->setSortingEnabled(true);
    view->sortByColumn(-1, Qt::AscendingOrder); // the study's order until the user sorts
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setWordWrap(false);

    auto *filters = new QHBoxLayout;
    filters->addWidget(attribute, 1);
    filters->addWidget(value, 1);
    auto *adding = new QHBoxLayout;
    adding->addWidget(newAttribute, 1);
    adding->addWidget(add);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(bar);
    layout->addWidget(name);
    layout->addLayout(filters);
    layout->addWidget(view, 1);
    layout->addLayout(adding);

    connect(name, &QLineEdit::textChanged, filter, &TStudyDocumentsFilter::SetName);
    connect(attribute, &QComboBox::currentIndexChanged, this, &TDocumentsPane::fillValueFilter);
    connect(value, &QComboBox::currentIndexChanged, this,
            [this] { filter->SetAttribute(attribute->currentData().toString(), value->currentData().toString()); });
    connect(model, &QAbstractItemModel::modelReset, this, &TDocumentsPane::fillAttributeFilter);
    // The columns as wide as what they show, once the rows or their counts are in.
    connect(model, &QAbstractItemModel::modelReset, view, &QTableView::resizeColumnsToContents);
    connect(model, &TStudyDocumentsModel::CountsDone, view, &QTableView::resizeColumnsToContents);
    // Once the cell's editor has closed: filtering anew meanwhile would take it away.
    connect(model, &TStudyDocumentsModel::Edited, this, &TDocumentsPane::fillValueFilter, Qt::QueuedConnection);
    // A row's name opens it; an attribute's cell is edited instead.
    connect(view, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (index.column() < TStudyDocumentsModel::FirstAttributeColumn)
            emit DocumentActivated(index.data(TStudyDocumentsModel::PathRole).toString());
    });
    // Shared by the button and Return. The text is left in place here; it goes once a model reset
    // brings a column of that name, so a name that did not become a column can still be corrected.
    const auto ask = [this] {
        const QString n = newAttribute->text().trimmed();
        if (n.isEmpty())
            return;
        emit AttributeAsked(n);
    };
    connect(add, &QPushButton::clicked, this, ask);
    connect(newAttribute, &QLineEdit::returnPressed, this, ask);
    // newAttribute is the context of this connection, so a model that outlives the pane does not
    // call into a deleted field.
    connect(model, &QAbstractItemModel::modelReset, newAttribute, [this] {
        // The attribute asked for is now a column.
        for (int c = TStudyDocumentsModel::FirstAttributeColumn; c < this->model->columnCount(); ++c)
            if (this->model->headerData(c, Qt::Horizontal).toString() == newAttribute->text().trimmed())
                newAttribute->clear();
    });
    // The model may have been filled before the pane was made, in which case no reset would come
    // to fill the boxes.
    fillAttributeFilter();
}

void TDocumentsPane::AddActions(const QList<QAction *> &actions) { bar->addActions(actions); }

QStringList TDocumentsPane::SelectedPaths() const
{
    // The rows are mapped to the model and sorted there, so the paths come in the study's order
    // whatever the view's sorting or the order of clicking: model rows 4 and 1, picked in that
    // order, give the paths of 1 and then 4.
    QList<int> rows;
    for (const QModelIndex &i : view->selectionModel()->selectedRows())
        rows << filter->mapToSource(i).row();
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int r : rows)
        paths << model->index(r, 0).data(TStudyDocumentsModel::PathRole).toString();
    return paths;
}

void TDocumentsPane::FilterBy(const QString &a, const QString &v)
{
    // The attribute has to be set first: its change runs fillValueFilter(), which puts that
    // attribute's values into the box searched on the next line. findData gives -1 for an unknown
    // name or value, and max turns that into entry 0, which filters nothing out.
    attribute->setCurrentIndex(std::max(0, attribute->findData(a)));
    value->setCurrentIndex(std::max(0, value->findData(v)));
}

int TDocumentsPane::ShownRows() const { return filter->rowCount(); }

void TDocumentsPane::fillAttributeFilter()
{
    // The choice is remembered by name, since a reset may add, drop or move columns. If the
    // attribute is gone, the box goes back to "Any attribute".
    const QString was = attribute->currentData().toString();
    // clear() and addItem() would otherwise start fillValueFilter() while the box is half filled;
    // it is called once at the end.
    const QSignalBlocker quiet(attribute);
    attribute->clear();
    // The entry's data, not its text, is what the filter gets: an empty string here means no
    // attribute, even if the study has one that is called "Any attribute".
    attribute->addItem(QStringLiteral("Any attribute"), QString());
    for (int c = TStudyDocumentsModel::FirstAttributeColumn; c < model->columnCount(); ++c) {
        const QString n = model->headerData(c, Qt::Horizontal).toString();
        attribute->addItem(n, n);
    }
    attribute->setCurrentIndex(std::max(0, attribute->findData(was)));
    fillValueFilter();
}

void TDocumentsPane::fillValueFilter()
{
    // A chosen value survives the refill if the attribute still has it. Say "North" was chosen:
    // after an edit elsewhere it stays, but once it is no longer among the values, entry 0 with
    // its empty data takes over.
    const QString was = value->currentData().toString();
    const QString a = attribute->currentData().toString();
    {
        const QSignalBlocker quiet(value);
        value->clear();
        value->addItem(QStringLiteral("Any value"), QString());
        for (int c = TStudyDocumentsModel::FirstAttributeColumn; c < model->columnCount(); ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == a) {
                // Row 0 stands for the whole column, as ValuesRole gives the attribute's values
                // rather than the cell's own. In a model without rows the index is invalid and the
                // list empty, which leaves just "Any value".
                const QStringList values = model->index(0, c).data(TStudyDocumentsModel::ValuesRole).toStringList();
                for (const QString &v : values)
                    value->addItem(v, v);
            }
        value->setCurrentIndex(std::max(0, value->findData(was)));
        value->setEnabled(!a.isEmpty());
    }
    // The value box was silenced above, so its own connection did not pass the new state on.
    // Without this call the filter would keep the former attribute or a value that is no longer
    // offered.
    filter->SetAttribute(a, value->currentData().toString());
}
