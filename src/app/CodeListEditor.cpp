/*
 * Edits a code list in a dialog, the tree holding the codes' order and nesting and the file object
 * holding their text. Typing in the form writes straight to the file object through setKey. A
 * change of the tree's shape is made on the items first, and syncFromTree then puts the file's
 * sections and parent= keys in line and refills the form. The section name stored on the tree's
 * items is the link between the two sides, so a rename has to change both. Nothing reaches the
 * disk until saveAndClose, which first asks about tags that the open document still uses.
 */
#include "app/CodeListEditor.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "codelist/CodeTree.h"
#include "coding/AutoCode.h"
#include "platform/CodePage.h"
#include "platform/Colors.h"
#include "platform/Messages.h"
#include "platform/Strings.h"

namespace {

// Holds the section name byte for byte as the file has it, blanks included, because it is the key
// for calls on the file. The item's visible text is the trimmed name and cannot serve for that.
constexpr int NameRole = Qt::UserRole;

// Drops move codes (nesting them on a drop onto a code); afterwards the file
// follows the tree.
class TCodeTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;
    // Called after a drop, once the items stand in their new places. The editor sets it to
    // syncFromTree.
    std::function<void()> dropped;

protected:
    // The current item is noted before the base class moves anything, since the move can make
    // another item current and the form would then show the wrong code.
    void dropEvent(QDropEvent *event) override
    {
        // The code moved stays the current one (the items move, not copies).
        QTreeWidgetItem *moved = currentItem();
        QTreeWidget::dropEvent(event);
        // The item is made current again only if it still belongs to this tree after the drop.
        if (moved && moved->treeWidget() == this)
            setCurrentItem(moved);
        if (dropped)
            dropped();
    }
};

// The tags a new code gets: its name in small letters, blanks made "_".
std::pair<QByteArray, QByteArray> tagOf(const QByteArray &name)
{
    // "New code 2" gives <new_code_2> and </new_code_2>. Blanks at the ends are trimmed first, so
    // they leave no "_" behind.
    QByteArray t = TrimText(name).toLower();
    // The cast below matters: letters above 127 in the code page are negative where char is
    // signed, and would count as control characters and become "_".
    for (char &c : t)
        if (static_cast<unsigned char>(c) <= 32 || c == '<' || c == '>' || c == '/')
            c = '_';
    return {"<" + t + ">", "</" + t + ">"};
}

// A section named "-" is a line between codes. It has no keys to read or write, so callers test
// for it before they touch the file's values.
bool isSeparatorName(const QByteArray &name) { return TrimText(name) == "-"; }

// Lists a code before its children and siblings from top to bottom. This is the order syncFromTree
// gives the file's sections.
QList<QTreeWidgetItem *> preorder(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> out;
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *item) {
        out << item;
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i));
    return out;
}

// The siblings' list an item is in, and where.
struct TPlace {
    // Null for an item at the top level.
    QTreeWidgetItem *parent;
    int index;
};

// The index holds only until the tree next changes, so callers work out the place before they take
// anything out.
TPlace placeOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QTreeWidgetItem *p = item->parent();
    return {p, p ? p->indexOfChild(item) : tree->indexOfTopLevelItem(item)};
}

// The item comes out with its children still under it and belongs to the caller, who must insert
// it again or delete it.
QTreeWidgetItem *takeItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const TPlace at = placeOf(tree, item);
    return at.parent ? at.parent->takeChild(at.index) : tree->takeTopLevelItem(at.index);
}

// The index counts the siblings as they stand now. After takeItem on the same list, that means
// without the item taken.
void insertItem(QTreeWidget *tree, TPlace at, QTreeWidgetItem *item)
{
    if (at.parent)
        at.parent->insertChild(at.index, item);
    else
        tree->insertTopLevelItem(at.index, item);
}

// The first six characters count, so "FF8000" and "FF8000xx" give the same colour. Shorter text,
// such as a colour half typed or none at all, gives black.
QIcon swatch(const QString &hex)
{
    return ColorSwatch(hex.size() >= 6 ? QColor(QLatin1Char('#') + hex.left(6)) : QColor(Qt::black));
}

} // namespace

// The file is read while the members are set up, so a failed read ends the construction before any
// widget is made. The parameter documentText has been moved from by then; the lambdas and methods
// use the member.
TCodeListEditor::TCodeListEditor(const QString &path, std::function<QString()> documentText, QWidget *parent)
    : QDialog(parent), path(path), documentText(std::move(documentText)), file(TCodeListFile::Read(path))
{
    setObjectName(QStringLiteral("CodeListEditor"));
    setWindowTitle(QStringLiteral("Edit Code List"));
    auto *treeWidget = new TCodeTreeWidget(this);
    tree = treeWidget;
    tree->setObjectName(QStringLiteral("codeTree"));
    tree->setHeaderHidden(true);
    tree->setAccessibleName(QStringLiteral("Codes"));
    tree->setDragDropMode(QAbstractItemView::InternalMove);
    tree->setDefaultDropAction(Qt::MoveAction);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    // The filter sees the keys before the tree does, which lets Alt with an arrow move codes
    // instead of moving the selection.
    tree->installEventFilter(this);
    treeWidget->dropped = [this] { syncFromTree(); };
    tree->setToolTip(QStringLiteral("Drag a code onto another to put it under that one. Alt+Up, Alt+Down: move; "
                                    "Alt+Right: under the code before; Alt+Left: out of its parent"));

    auto line = [this](const char *objectName) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(objectName));
        return e;
    };
    name = line("name");
    abbr = line("abbr");
    beginTag = line("begin");
    endTag = line("end");
    color = line("color");
    ico = line("ico");
    description = line("description");
    pattern = line("regExpr");
    shortcut = line("shortcut");
    shortcut->setPlaceholderText(QStringLiteral("e.g. Ctrl+Shift+W"));
    patternCase = new QCheckBox(QStringLiteral("Match &case"), this);
    patternCase->setObjectName(QStringLiteral("regExprCase"));
    parentBox = new QComboBox(this);
    parentBox->setObjectName(QStringLiteral("parent"));
    patternCount = new QLabel(this);
    patternCount->setObjectName(QStringLiteral("patternCount"));
    patternCount->setWordWrap(true);
    auto *colorButton = new QPushButton(QStringLiteral("C&olour…"), this);
    colorButton->setObjectName(QStringLiteral("colourButton"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), name);
    form->addRow(QStringLiteral("A&bbreviation"), abbr);
    form->addRow(QStringLiteral("&Begin tag"), beginTag);
    form->addRow(QStringLiteral("&End tag"), endTag);
    auto *colorRow = new QHBoxLayout;
    colorRow->addWidget(color, 1);
    colorRow->addWidget(colorButton);
    form->addRow(QStringLiteral("Colour (RRGGBB)"), colorRow);
    form->addRow(QStringLiteral("&Icon file"), ico);
    form->addRow(QStringLiteral("&Description"), description);
    form->addRow(QStringLiteral("&Pattern"), pattern);
    form->addRow(QString(), patternCase);
    form->addRow(QString(), patternCount);
    form->addRow(QStringLiteral("&Key"), shortcut);
    form->addRow(QStringLiteral("&Under"), parentBox);

    auto *add = new QPushButton(QStringLiteral("&Add Code"), this);
    add->setObjectName(QStringLiteral("addCode"));
    auto *remove = new QPushButton(QStringLiteral("Dele&te Code"), this);
    remove->setObjectName(QStringLiteral("deleteCode"));
    auto *left = new QVBoxLayout;
    left->addWidget(tree, 1);
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(add);
    treeButtons->addWidget(remove);
    left->addLayout(treeButtons);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 2);
    columns->addLayout(form, 3);
    auto *all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addWidget(buttons);
    resize(760, 480);

    // Single shot and started again on each change, so a run of quick typing is counted once,
    // after the last key.
    countTimer = new QTimer(this);
    countTimer->setSingleShot(true);
    countTimer->setInterval(300);
    connect(countTimer, &QTimer::timeout, this, &TCodeListEditor::countPattern);

    const auto keys = fields();
    // textEdited fires for the user's typing but not for setText, so showCode can fill the form
    // without writing the values back. The lambda keeps the key's pointer, which stays valid
    // because fields() gives string literals.
    for (const auto &[edit, key] : keys)
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &v) { setKey(key, v); });
    // textChanged fires for setText too, so showing another code also starts a new count.
    connect(pattern, &QLineEdit::textChanged, countTimer, qOverload<>(&QTimer::start));
    connect(patternCase, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing)
            setKey("regExprCase", on ? QStringLiteral("true") : QString());
        countTimer->start();
    });
    connect(name, &QLineEdit::editingFinished, this, &TCodeListEditor::rename);
    name->installEventFilter(this);
    connect(colorButton, &QPushButton::clicked, this, &TCodeListEditor::chooseColor);
    // activated comes from the user's choice alone. When showCode refills the box and sets its
    // index, no code is moved.
    connect(parentBox, &QComboBox::activated, this, &TCodeListEditor::reparent);
    connect(add, &QPushButton::clicked, this, &TCodeListEditor::AddCode);
    connect(remove, &QPushButton::clicked, this, &TCodeListEditor::DeleteCode);
    connect(tree, &QTreeWidget::currentItemChanged, this, &TCodeListEditor::showCode);
    connect(buttons, &QDialogButtonBox::accepted, this, &TCodeListEditor::saveAndClose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The tags as they stand before any edit, for tagChangesAgreed to compare with at saving.
    for (const QByteArray &section : file.Sections())
        if (!isSeparatorName(section))
            openedTags.insert(section, {file.Value(section, "begin"), file.Value(section, "end")});
    fillTree();
    // Selecting the first item fills the form through currentItemChanged. With an empty tree no
    // such signal comes, so showCode is called directly to clear and disable the form.
    if (tree->topLevelItemCount() > 0)
        select(tree->topLevelItem(0));
    else
        showCode();
}

// Serves both the connections and showCode, so a new plain key needs its line edit and one entry
// here. The name, the pattern's case and the parent are left out because they are handled in their
// own ways.
std::array<std::pair<QLineEdit *, const char *>, 8> TCodeListEditor::fields() const
{
    return {{{abbr, "abbr"},
             {beginTag, "begin"},
             {endTag, "end"},
             {color, "color"},
             {ico, "ico"},
             {description, "description"},
             {pattern, "regExpr"},
             {shortcut, "shortcut"}}};
}

void TCodeListEditor::SetCountDelay(int ms) { countTimer->setInterval(ms); }

// Builds a list parallel to the file's sections, separators included, so that an index from the
// code tree is also an index into sections and items.
void TCodeListEditor::fillTree()
{
    tree->clear();
    TTagArray list;
    for (const QByteArray &s : file.Sections()) {
        TTagInfo &t = list.emplace_back();
        t.Name = TrimText(s);
        if (!isSeparatorName(s))
            t.Parent = file.Value(s, "parent");
    }
    const TCodeTree codes = CodeTreeOf(list);
    QList<QTreeWidgetItem *> items(list.size());
    const QList<QByteArray> sections = file.Sections();
    // The order must give a parent before its children, because a child is added to an item that
    // has to exist already. With Parent[1] equal to 0, section 1 goes under items[0].
    for (int i : codes.Order()) {
        const bool separator = isSeparatorName(sections[i]);
        auto *item = new QTreeWidgetItem;
        item->setData(0, NameRole, sections[i]);
        item->setText(0, separator ? QStringLiteral("──────") : FromAnsi(list[i].Name));
        if (!separator)
            item->setIcon(0, swatch(FromAnsi(file.Value(sections[i], "color"))));
        // A separator takes no codes under it.
        if (separator)
            item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        items[i] = item;
        if (codes.Parent[i] >= 0)
            items[codes.Parent[i]]->addChild(item);
        else
            tree->addTopLevelItem(item);
    }
    // Expanding works on items that are in the tree, so it comes after the last one is added.
    tree->expandAll();
}

// Empty when no item is current, which callers take as nothing to edit.
QByteArray TCodeListEditor::current() const
{
    const QTreeWidgetItem *item = tree->currentItem();
    return item ? item->data(0, NameRole).toByteArray() : QByteArray();
}

// Compares the exact section name and gives the first match, or null. Separators share a name, so
// this can tell codes apart but not separators.
QTreeWidgetItem *TCodeListEditor::itemOf(const QByteArray &section) const
{
    for (QTreeWidgetItem *item : preorder(tree))
        if (item->data(0, NameRole).toByteArray() == section)
            return item;
    return nullptr;
}

void TCodeListEditor::select(QTreeWidgetItem *item)
{
    tree->setCurrentItem(item);
    if (item)
        tree->scrollToItem(item);
}

// Fills the form from the file for the current item. For a separator or an empty tree the fields
// are cleared and disabled.
void TCodeListEditor::showCode()
{
    const QByteArray s = current();
    const bool code = !s.isEmpty() && !isSeparatorName(s);
    // Setting the check box below fires toggled, unlike setText with textEdited. The flag keeps
    // that from writing regExprCase into the file of a code merely being shown.
    showing = true;
    const auto keys = fields();
    name->setText(code ? FromAnsi(TrimText(s)) : QString());
    for (const auto &[edit, key] : keys) {
        edit->setText(code ? FromAnsi(file.Value(s, key)) : QString());
        edit->setEnabled(code);
    }
    name->setEnabled(code);
    patternCase->setChecked(code && file.Value(s, "regExprCase").toLower() == "true");
    patternCase->setEnabled(code);
    // Any code but itself and those under it can be its parent.
    parentBox->clear();
    parentBox->addItem(QStringLiteral("(the top)"));
    QTreeWidgetItem *self = tree->currentItem();
    for (QTreeWidgetItem *item : preorder(tree)) {
        const QByteArray other = item->data(0, NameRole).toByteArray();
        bool below = false;
        // Walks from the item up to the top. Meeting the current code on the way means the item is
        // that code or lies under it, and choosing it as parent would make a loop.
        for (QTreeWidgetItem *p = item; p && !below; p = p->parent())
            below = p == self;
        if (!below && !isSeparatorName(other))
            parentBox->addItem(FromAnsi(TrimText(other)), other);
    }
    // A code at the top level needs no step here, since the box stands on its first entry, "(the
    // top)", after being filled.
    if (self && self->parent())
        parentBox->setCurrentIndex(parentBox->findData(self->parent()->data(0, NameRole)));
    parentBox->setEnabled(code);
    showing = false;
    countTimer->start();
}

// Writes one key of the current code into the file object. With no current code or on a separator
// it does nothing.
void TCodeListEditor::setKey(const char *key, const QString &value)
{
    const QByteArray s = current();
    if (s.isEmpty() || isSeparatorName(s))
        return;
    file.SetValue(s, key, ToAnsi(value));
    // Compares the text, not the pointers. The swatch in the tree then follows the colour as it is
    // typed.
    if (qstrcmp(key, "color") == 0)
        tree->currentItem()->setIcon(0, swatch(value));
}

// Takes the name field's text as the current code's name. It may run twice for one edit, from
// Return and again when the focus leaves; the second run finds the name unchanged and returns.
void TCodeListEditor::rename()
{
    const QByteArray from = current();
    const QByteArray to = ToAnsi(TrimText(name->text()));
    if (from.isEmpty() || isSeparatorName(from) || to == TrimText(from))
        return;
    // The section found under the new name counts as taken only when it stands at another place
    // than the code being renamed.
    const bool taken = file.HasSection(to) && file.Sections().indexOf(from) != file.Sections().indexOf(to);
    if (to.isEmpty() || to == "-" || to.contains('[') || to.contains(']') || taken) {
        ShowMessage(to.isEmpty() || to == "-" || to.contains('[') || to.contains(']')
                        ? QStringLiteral("A code's name can be neither empty nor \"-\", nor hold \"[\" or \"]\".")
                        : QStringLiteral("There is already a code \"%1\".").arg(FromAnsi(to)));
        name->setText(FromAnsi(TrimText(from)));
        return;
    }
    // The section is renamed first, because the calls below read and write its values under the
    // new name.
    file.RenameSection(from, to);
    if (const auto was = openedTags.constFind(from); was != openedTags.constEnd()) {
        // Copied before the removal, which would leave the iterator pointing at nothing. Moving
        // the entry keeps the tags as opened tied to the code through any number of renames.
        const auto tags = *was;
        openedTags.remove(from);
        openedTags.insert(to, tags);
    }
    // A code added here, whose tags no document holds yet, takes tags after its name.
    if (added.remove(from)) {
        added.insert(to);
        // Tags that still match the old name are taken as made from it. "New code" renamed "Joy"
        // goes from <new_code> to <joy>, while tags the user typed differently stay.
        if (file.Value(to, "begin") == tagOf(from).first && file.Value(to, "end") == tagOf(from).second) {
            file.SetValue(to, "begin", tagOf(to).first);
            file.SetValue(to, "end", tagOf(to).second);
        }
    }
    // The codes under it follow the new name.
    for (const QByteArray &s : file.Sections())
        if (!isSeparatorName(s) && file.Value(s, "parent") == TrimText(from))
            file.SetValue(s, "parent", to);
    QTreeWidgetItem *item = tree->currentItem();
    // The stored name must change along with the file's section, or current() would go on giving a
    // name the file no longer has.
    item->setData(0, NameRole, to);
    item->setText(0, FromAnsi(to));
}

void TCodeListEditor::chooseColor()
{
    // open() below returns at once, so the dialog lives on the heap and deletes itself when
    // closed. It is modal to this window, so the current code stays the same until a colour is
    // chosen.
    auto *dialog = new QColorDialog(QColor(QLatin1Char('#') + color->text().left(6)), this);
    dialog->setObjectName(QStringLiteral("colourDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor &c) {
        // name() gives "#ff8000", which becomes "FF8000". setText fires no textEdited, so the key
        // is set explicitly as well.
        const QString hex = c.name().mid(1).toUpper();
        color->setText(hex);
        setKey("color", hex);
    });
    dialog->open();
}

// Moves the current code under the one chosen in the box, as its last child, or to the end of the
// top level for the first entry.
void TCodeListEditor::reparent(int index)
{
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    // The target is looked up before the item is taken. Taking it changes the current item, which
    // makes showCode clear and refill the box.
    QTreeWidgetItem *to = index > 0 ? itemOf(parentBox->itemData(index).toByteArray()) : nullptr;
    if (to == item->parent())
        return;
    // An item loses its expanded state when it leaves the tree, so the state is kept here and set
    // again after the insertion.
    const bool open = item->isExpanded();
    takeItem(tree, item);
    insertItem(tree, {to, to ? to->childCount() : tree->topLevelItemCount()}, item);
    item->setExpanded(open);
    if (to)
        to->setExpanded(true);
    select(item);
    syncFromTree();
}

// An empty pattern or a disabled field clears the label. Without a documentText function the
// pattern is counted against empty text.
void TCodeListEditor::countPattern()
{
    const QString p = pattern->text();
    if (p.isEmpty() || !pattern->isEnabled()) {
        patternCount->clear();
        return;
    }
    QString error;
    // A negative count means the pattern could not be used, and error then holds the reason.
    const int n = CountMatches(p, patternCase->isChecked(), documentText ? documentText() : QString(), &error);
    patternCount->setText(n < 0 ? QStringLiteral("Pattern error: %1").arg(error)
                                : n == 1 ? QStringLiteral("1 match in the document")
                                         : QStringLiteral("%1 matches in the document").arg(n));
}

void TCodeListEditor::syncFromTree()
{
    // The file's sections go in the tree's order, and each code's parent= says
    // where it stands; sections already in place are not touched.
    const QList<QTreeWidgetItem *> items = preorder(tree);
    // Places before i are already right, so a section is only ever pulled up from further down.
    // With the file at A, B, C and the tree at C, A, B, the first pass moves C from 2 to 0 and the
    // rest already match.
    for (int i = 0; i < items.size(); ++i) {
        const QByteArray want = items[i]->data(0, NameRole).toByteArray();
        // Fetched again on each pass, because a move shifts the sections after it.
        const QList<QByteArray> now = file.Sections();
        if (now.value(i) == want)
            continue;
        // The search starts at i so that of several separators, all named "-", one not yet placed
        // is found.
        const int j = int(now.indexOf(want, i));
        if (j > i)
            file.MoveSectionAt(j, i);
    }
    for (QTreeWidgetItem *item : items) {
        const QByteArray s = item->data(0, NameRole).toByteArray();
        if (isSeparatorName(s))
            continue;
        const QByteArray parent = item->parent() ? TrimText(item->parent()->data(0, NameRole).toByteArray()) : QByteArray();
        // Writing only on a difference leaves the lines of codes that did not move as they were.
        if (file.Value(s, "parent") != parent)
            file.SetValue(s, "parent", parent);
    }
    showCode();
}

void TCodeListEditor::AddCode()
{
    QByteArray n = "New code";
    // Tries "New code", then "New code 2", "New code 3" and so on until a name is free.
    for (int k = 2; file.HasSection(n); ++k)
        n = "New code " + QByteArray::number(k);
    file.AddSection(n);
    file.SetValue(n, "begin", tagOf(n).first);
    file.SetValue(n, "end", tagOf(n).second);
    // Marks the code so that its tags follow the first names it is given; see rename.
    added.insert(n);
    auto *item = new QTreeWidgetItem;
    item->setData(0, NameRole, n);
    item->setText(0, FromAnsi(n));
    item->setIcon(0, swatch(QString()));
    // Beside the current code, right after it.
    if (QTreeWidgetItem *at = tree->currentItem()) {
        // Next to a nested code the new one gets the same parent, and syncFromTree then writes its
        // parent= key.
        TPlace place = placeOf(tree, at);
        ++place.index;
        insertItem(tree, place, item);
    } else {
        tree->addTopLevelItem(item);
    }
    // Made current before the sync, which ends by showing the current code in the form.
    select(item);
    syncFromTree();
    name->setFocus();
    name->selectAll();
}

// Removes the current item and its section but keeps the codes under it.
void TCodeListEditor::DeleteCode()
{
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    // Its children move up to its parent, where it stood.
    TPlace place = placeOf(tree, item);
    const QList<QTreeWidgetItem *> children = item->takeChildren();
    takeItem(tree, item);
    // The index grows with each child, so they keep their order: three children of a code at index
    // 2 land at 2, 3 and 4.
    for (QTreeWidgetItem *c : children)
        insertItem(tree, {place.parent, place.index++}, c);
    // The name is read from the item, so the item is deleted only after this.
    file.RemoveSection(item->data(0, NameRole).toByteArray());
    delete item;
    syncFromTree();
}

void TCodeListEditor::MoveCode(int step)
{
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    const TPlace at = placeOf(tree, item);
    const int count = at.parent ? at.parent->childCount() : tree->topLevelItemCount();
    // The index the item shall have once it has been taken out. Moving the first of three down
    // takes it out and inserts it at 1, between the other two. Steps past either end do nothing.
    const int to = at.index + step;
    if (to < 0 || to >= count)
        return;
    const bool open = item->isExpanded();
    takeItem(tree, item);
    insertItem(tree, {at.parent, to}, item);
    item->setExpanded(open);
    select(item);
    syncFromTree();
}

void TCodeListEditor::NestCode()
{
    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    const TPlace at = placeOf(tree, item);
    // A first sibling has no code before it to go under.
    if (at.index == 0)
        return;
    QTreeWidgetItem *before = at.parent ? at.parent->child(at.index - 1) : tree->topLevelItem(at.index - 1);
    // A separator can neither take codes under it nor be put under one this way.
    if (isSeparatorName(before->data(0, NameRole).toByteArray()) || isSeparatorName(current()))
        return;
    const bool open = item->isExpanded();
    takeItem(tree, item);
    before->addChild(item);
    before->setExpanded(true);
    item->setExpanded(open);
    select(item);
    syncFromTree();
}

void TCodeListEditor::UnnestCode()
{
    QTreeWidgetItem *item = tree->currentItem();
    if (!item || !item->parent())
        return;
    // The parent's place is found before the item is taken. It stays right afterwards, because
    // taking a child does not shift its parent.
    TPlace after = placeOf(tree, item->parent());
    ++after.index;
    const bool open = item->isExpanded();
    takeItem(tree, item);
    insertItem(tree, after, item);
    item->setExpanded(open);
    select(item);
    syncFromTree();
}

// Returning true stops the key there; the other keys go on to the dialog and the watched widget.
bool TCodeListEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Return takes the name typed and goes back to the codes, rather than closing.
    if (watched == name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The focus moves after the rename, so the editingFinished that follows finds nothing
            // left to do.
            rename();
            tree->setFocus();
            return true;
        }
    }
    if (watched == tree && event->type() == QEvent::KeyPress) {
        const auto *e = static_cast<QKeyEvent *>(event);
        if (e->modifiers() == Qt::AltModifier) {
            switch (e->key()) {
            case Qt::Key_Up: MoveCode(-1); return true;
            case Qt::Key_Down: MoveCode(1); return true;
            case Qt::Key_Right: NestCode(); return true;
            case Qt::Key_Left: UnnestCode(); return true;
            default: break;
            }
        }
        if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Delete) {
            DeleteCode();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Compares the tags with those noted at opening, following codes through renames. Codes added here
// have no entry and are passed over.
bool TCodeListEditor::tagChangesAgreed()
{
    const QString text = documentText ? documentText() : QString();
    QStringList kept;
    for (const QByteArray &section : file.Sections()) {
        const auto was = openedTags.constFind(section);
        // An empty begin tag is skipped, since counting empty text would match at every position
        // in the document.
        if (was == openedTags.constEnd() || was->first.isEmpty())
            continue;
        if (file.Value(section, "begin") == was->first && file.Value(section, "end") == was->second)
            continue;
        // The three texts go into one arg call, so a "%" followed by a digit in a name is not
        // taken for a place to fill.
        if (const qsizetype n = text.count(FromAnsi(was->first)); n > 0)
            kept << QStringLiteral("%1 of \"%2\" (%3…%4)")
                        .arg(n)
                        .arg(FromAnsi(section), FromAnsi(was->first), FromAnsi(was->second));
    }
    if (kept.isEmpty())
        return true;
    // The tags live in the documents: a segment keeps the tags it was coded with.
    return Confirm(this,
                   QStringLiteral("Segments in the open document keep their old tags and will show as plain text: "
                                  "%1.\nSave the new tags anyway? (Code > Rename Code… changes the tags in the "
                                  "documents too.)")
                       .arg(kept.join(QStringLiteral(", "))),
                   true) == TAnswer::Yes;
}

// The rename comes before the check because it can change the tags and the names the check looks
// up. Answering no leaves the dialog open with all edits kept.
void TCodeListEditor::saveAndClose()
{
    RunCommand([&] {
        rename(); // a name typed but not yet taken
        if (!tagChangesAgreed())
            return;
        file.Write(path);
        accept();
    });
}
