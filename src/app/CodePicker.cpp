/*
 * Shows the codes in a small popup list that narrows as the user types, and works out which keys
 * apply which codes. SetCodes fills the list, Popup resets the filter and shows it, and pick hides
 * it and sends CodePicked with the code's index in the array given to SetCodes. The filter field
 * keeps the focus throughout, so its event filter turns arrows, Return and Escape into actions on
 * the list. CodeKeys and RefusedKeysMessage stand apart from the widget: one assigns the keys, the
 * other words the clashes.
 */
#include "app/CodePicker.h"

#include <algorithm>

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QVBoxLayout>

#include "codelist/CodeTree.h"
#include "platform/CodePage.h"
#include "platform/Colors.h"
#include "platform/Strings.h"

namespace {

// An item's parent's row (-1 at the top), and whether it matches the filter.
constexpr int ParentRowRole = Qt::UserRole + 3;
// Kept apart from the hidden state, because a parent can be shown for the sake of a match under it
// without matching itself.
constexpr int MatchRole = Qt::UserRole + 4;

} // namespace

TCodePicker::TCodePicker(QWidget *parent)
    : QFrame(parent, Qt::Popup), filter(new QLineEdit(this)), list(new QListWidget(this))
{
    setObjectName(QStringLiteral("CodePicker"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    filter->setPlaceholderText(QStringLiteral("Code name or abbreviation"));
    filter->setAccessibleName(QStringLiteral("Filter codes"));
    list->setUniformItemSizes(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFocusPolicy(Qt::NoFocus); // typing stays in the filter
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(filter);
    layout->addWidget(list);
    resize(260, 300);
    filter->installEventFilter(this);
    connect(filter, &QLineEdit::textChanged, this, &TCodePicker::SetFilter);
    connect(list, &QListWidget::itemClicked, this, [this] { pick(); });
}

// Rows and tag indexes differ, as separators are left out and the order is the tree's. The tag's
// index is therefore stored on the item.
void TCodePicker::SetCodes(const TTagArray &tags)
{
    list->clear();
    // In tree order, each code indented under its parent.
    const TCodeTree tree = CodeTreeOf(tags);
    QHash<int, int> rowOf;
    for (int i : tree.Order()) {
        const TTagInfo &t = tags[i];
        if (IsSeparator(t))
            continue;
        const QString abbr = FromAnsi(t.Abbr), name = FromAnsi(t.Name);
        // Three blanks a level, so a code at depth 2 is set in by six.
        const QString indent(3 * tree.Depth[i], QChar(0x2002));
        auto *item = new QListWidgetItem(ColorSwatch(t.Color), indent + (abbr.isEmpty() ? name : abbr + QLatin1String("  ") + name));
        item->setData(Qt::UserRole, i);
        item->setData(Qt::UserRole + 1, name);
        item->setData(Qt::UserRole + 2, abbr);
        // The parent's row is looked up among the rows already added, so it is smaller than the
        // item's own. A parent without a row gives -1, as at the top.
        item->setData(ParentRowRole, tree.Parent[i] >= 0 ? rowOf.value(tree.Parent[i], -1) : -1);
        item->setToolTip(FromAnsi(t.Description));
        rowOf.insert(i, list->count());
        list->addItem(item);
    }
    // As high as the codes need, up to a dozen rows.
    const int row = list->count() > 0 ? list->sizeHintForRow(0) : fontMetrics().height() + 4;
    // An empty list still gets the height of one row, and thirty codes get twelve rows and scroll.
    const int rows = std::clamp(int(list->count()), 1, 12);
    resize(260, filter->sizeHint().height() + rows * row + 2 * list->frameWidth() + 8);
}

// The position is global, and the picker's top left corner goes there if it fits.
void TCodePicker::Popup(const QPoint &globalPos)
{
    filter->clear();
    // Clearing a filter that is already empty sends no signal, so the filter is applied here
    // explicitly. It also sets the match marks on items just added by SetCodes.
    SetFilter(QString());
    QPoint at = globalPos;
    // Kept on the screen: above the caret when there is no room below it.
    if (const QScreen *screen = QGuiApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        // With the screen's bottom at 1000, a picker 300 high asked for at 900 goes to 900 - 300 -
        // 20 = 580, but not above the screen's top.
        if (at.y() + height() > room.bottom())
            at.setY(std::max(room.top(), at.y() - height() - 20));
        // The inner max keeps the upper bound from falling below the lower one on a narrow screen,
        // which std::clamp does not allow.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    }
    move(at);
    show();
    raise();
    activateWindow();
    filter->setFocus(Qt::PopupFocusReason);
}

// Matches the trimmed text anywhere in the name or abbreviation, in either case. Empty text
// matches all codes.
void TCodePicker::SetFilter(const QString &text)
{
    // The text differs when the call comes from code and not from typing. Blocking the signal
    // keeps setText from calling this method again.
    if (filter->text() != text) {
        const QSignalBlocker block(filter);
        filter->setText(text);
    }
    const QString wanted = text.trimmed();
    for (int r = 0; r < list->count(); ++r) {
        QListWidgetItem *item = list->item(r);
        const bool match = wanted.isEmpty() || item->data(Qt::UserRole + 1).toString().contains(wanted, Qt::CaseInsensitive)
                           || item->data(Qt::UserRole + 2).toString().contains(wanted, Qt::CaseInsensitive);
        item->setData(MatchRole, match);
        item->setHidden(!match);
    }
    // A match's parents stay in sight, so the tree still reads; the first match
    // itself is chosen.
    for (int r = 0; r < list->count(); ++r) {
        if (!list->item(r)->data(MatchRole).toBool())
            continue;
        // Goes up from parent to parent until -1. It ends because a parent's row is smaller than
        // its child's.
        for (int p = list->item(r)->data(ParentRowRole).toInt(); p >= 0; p = list->item(p)->data(ParentRowRole).toInt())
            list->item(p)->setHidden(false);
    }
    chooseFirstShown();
}

void TCodePicker::chooseFirstShown()
{
    for (int r = 0; r < list->count(); ++r) {
        // Goes by the match and not by what is shown. With "smile" typed, a parent "Joy" may stand
        // above it in sight, but "Smile" is chosen.
        if (list->item(r)->data(MatchRole).toBool()) {
            list->setCurrentRow(r);
            return;
        }
    }
    list->setCurrentRow(-1);
}

// The index in the array given to SetCodes, or -1 when no visible row is current.
int TCodePicker::CurrentCode() const
{
    const QListWidgetItem *item = list->currentItem();
    return item && !item->isHidden() ? item->data(Qt::UserRole).toInt() : -1;
}

void TCodePicker::pick()
{
    const int code = CurrentCode();
    if (code < 0)
        return;
    // Hidden before the signal, so the popup is out of the way when the receiver acts. With no
    // match Return does nothing and the picker stays open.
    hide();
    emit CodePicked(code);
}

bool TCodePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == filter && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        switch (e->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // Moves among the codes shown, the filter keeping the focus.
            const bool down = e->key() == Qt::Key_Down || e->key() == Qt::Key_PageDown;
            int steps = e->key() == Qt::Key_PageUp || e->key() == Qt::Key_PageDown ? 10 : 1;
            int r = list->currentRow();
            // Hidden rows are passed without using up a step. With rows 0, 4 and 5 shown, Down
            // from 0 goes to 4 and Page Down stops at 5. With no current row, Down starts at row
            // 0.
            for (int at = r + (down ? 1 : -1); at >= 0 && at < list->count() && steps > 0; at += down ? 1 : -1) {
                if (!list->item(at)->isHidden()) {
                    r = at;
                    --steps;
                }
            }
            if (r >= 0)
                list->setCurrentRow(r);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick();
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Closes the picker on Escape when the key did not come through the filter field.
void TCodePicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Gives a list of keys for each tag, at the same index. The digit keys are given out first, so a
// code's own shortcut cannot take one from another code.
QList<QList<QKeySequence>> CodeKeys(const TTagArray &tags, const QList<TCommandKey> &commands,
                                    QList<TRefusedKey> *refused)
{
    QList<QList<QKeySequence>> keys(tags.size());
    QList<TCommandKey> taken = commands;
    int n = 0;
    for (int i = 0; i < int(tags.size()) && n < 9; ++i) {
        // Separators use up no digit: in Joy, "-", Fear the codes get Alt+1 and Alt+2.
        if (IsSeparator(tags[i]))
            continue;
        const QKeySequence key(QKeyCombination(Qt::AltModifier, Qt::Key(Qt::Key_1 + n)));
        ++n;
        keys[i] << key;
        taken.append({key, QStringLiteral("the code \"%1\"").arg(FromAnsi(tags[i].Name))});
    }
    for (int i = 0; i < int(tags.size()); ++i) {
        if (!IsCountedCode(tags[i]))
            continue;
        const QString text = FromAnsi(tags[i].Shortcut);
        if (text.isEmpty())
            continue;
        const QKeySequence key = QKeySequence::fromString(text, QKeySequence::PortableText);
        // Passes over text that is no key, and sequences of several strokes such as "Ctrl+K,
        // Ctrl+C", without reporting them.
        if (key.count() != 1 || key[0].key() == Qt::Key_unknown)
            continue;
        const auto holder = std::find_if(taken.begin(), taken.end(), [&](const TCommandKey &k) { return k.key == key; });
        if (holder != taken.end()) {
            // A code whose shortcut is its own digit key has what it asks for, so this is not
            // reported. When two codes want the same key, the earlier one gets it and is named as
            // the holder. refused may be null.
            if (refused && !keys[i].contains(key))
                refused->append({FromAnsi(tags[i].Name), key, holder->command});
            continue;
        }
        keys[i] << key;
        taken.append({key, QStringLiteral("the code \"%1\"").arg(FromAnsi(tags[i].Name))});
    }
    return keys;
}

// One line for each refused key, such as: [Fear] shortcut=Ctrl+J is already the key of the code
// "Joy".
QString RefusedKeysMessage(const QList<TRefusedKey> &refused)
{
    QStringList lines;
    for (const TRefusedKey &r : refused)
        lines << QStringLiteral("[%1] shortcut=%2 is already the key of %3.")
                     .arg(r.section, r.key.toString(QKeySequence::PortableText), r.holder);
    return QStringLiteral("These keys of the code list are not used; the codes keep their buttons, "
                          "menu items and Alt+digit keys:\n")
           + lines.join('\n');
}
