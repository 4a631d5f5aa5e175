#pragma once
// The documents pane: the open study's documents with their counts and
// attributes, filtered by name and by an attribute's value. An attribute's cell is
// edited in place, with the attribute's values offered in a list; a row's
// activation opens its document.
#include <QList>
#include <QStringList>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QTableView;
class QToolBar;
class TStudyDocumentsFilter;
class TStudyDocumentsModel;

class TDocumentsPane : public QWidget {
    Q_OBJECT
public:
    explicit TDocumentsPane(TStudyDocumentsModel *model, QWidget *parent = nullptr);

    // The study's commands, on the pane's bar.
    void AddActions(const QList<QAction *> &actions);
    // The absolute paths of the selected rows, in the study's order.
    QStringList SelectedPaths() const;
    QTableView &View() { return *view; }
    QLineEdit &NameFilter() { return *name; }
    // The attribute filter: an attribute, then one of its values (empty: any).
    void FilterBy(const QString &attribute, const QString &value);
    int ShownRows() const;

signals:
    void DocumentActivated(const QString &path);
    // The user asks for a new attribute of that name.
    void AttributeAsked(const QString &name);

private:
    void fillAttributeFilter();
    void fillValueFilter();

    TStudyDocumentsModel *model;
    TStudyDocumentsFilter *filter;
    QToolBar *bar;
    QLineEdit *name;
    QComboBox *attribute;
    QComboBox *value;
    QLineEdit *newAttribute;
    QTableView *view;
};
