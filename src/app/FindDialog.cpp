/*
 * Builds the find dialog and keeps its search text within MaxTextBytes, counted in bytes of the
 * 8-bit code page. A user's edit goes through TextEdited and a text set by code through
 * SetFindText; both cut with FitTail and leave the result in acceptedText, which the next edit is
 * compared with. The dialog does no searching: Find Next emits FindNext, and the text and options
 * are read through the getters. ShowAt and KeepClearOf both record in placedAt where they put the
 * window.
 */
#include "app/FindDialog.h"

#include <QScreen>

#include "platform/CodePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Measures the converted bytes, because a character may take more than one of them.
bool Fits(const QString &text) { return ToAnsi(text).size() <= TFindDialog::MaxTextBytes; }

// Drops whole characters from the end of tail until head + tail + rest fits.
QString FitTail(const QString &head, QString tail, const QString &rest)
{
    // No character takes less than one byte, so more than the limit never fits.
    tail.truncate(qMax<qsizetype>(0, TFindDialog::MaxTextBytes + 1 - head.size() - rest.size()));
    // With a head of 250 and a rest of 3 one-byte characters, tail starts at 3 characters; that
    // makes 256 bytes, so one is dropped and 255 remain.
    while (!tail.isEmpty() && !Fits(head + tail + rest)) {
        tail.chop(1);
        // Once the low half of a surrogate pair is gone, its high half must go too, or half a
        // character would stay.
        if (!tail.isEmpty() && tail.back().isHighSurrogate())
            tail.chop(1);
    }
    return tail;
}

} // namespace

TFindDialog::TFindDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Find"));
    setModal(false);

    auto *label = new QLabel(tr("Fi&nd what:"), this);
    edtFindText = new QLineEdit(this);
    label->setBuddy(edtFindText);
    chkWholeWord = new QCheckBox(tr("Match &whole word only"), this);
    chkMatchCase = new QCheckBox(tr("Match &case"), this);
    chkWholeWord->setChecked(true);

    auto *direction = new QGroupBox(tr("Direction"), this);
    rbUp = new QRadioButton(tr("&Up"), direction);
    rbDown = new QRadioButton(tr("&Down"), direction);
    rbDown->setChecked(true);
    // The search always runs forward.
    rbUp->setEnabled(false);
    rbDown->setEnabled(false);
    auto *dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(rbUp);
    dirLayout->addWidget(rbDown);

    btnFindNext = new QPushButton(tr("&Find Next"), this);
    btnFindNext->setDefault(true);
    btnFindNext->setEnabled(false);
    btnCancel = new QPushButton(tr("Cancel"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edtFindText, 0, 1, 1, 2);
    grid->addWidget(btnFindNext, 0, 3);
    auto *boxes = new QVBoxLayout;
    boxes->addWidget(chkWholeWord);
    boxes->addWidget(chkMatchCase);
    boxes->addStretch();
    grid->addLayout(boxes, 1, 0, 1, 2);
    grid->addWidget(direction, 1, 2);
    grid->addWidget(btnCancel, 1, 3, Qt::AlignTop);
    grid->setColumnStretch(1, 1);

    // textEdited comes from the user's edits alone, so the setText calls in TextEdited and
    // SetFindText do not lead back here. textChanged comes from both, which keeps the button right
    // in either case.
    connect(edtFindText, &QLineEdit::textEdited, this, &TFindDialog::TextEdited);
    connect(edtFindText, &QLineEdit::textChanged, this,
            [this](const QString &text) { btnFindNext->setEnabled(!text.isEmpty()); });
    connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::FindNext);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const { return FromAnsi(ToAnsi(edtFindText->text())); }

bool TFindDialog::MatchCase() const { return chkMatchCase->isChecked(); }

bool TFindDialog::WholeWord() const { return chkWholeWord->isChecked(); }

void TFindDialog::SetFindText(const QString &text)
{
    // setText emits no textEdited, so acceptedText is set here; otherwise the next edit would be
    // compared with an outdated text.
    acceptedText = FitTail(QString(), text, QString());
    edtFindText->setText(acceptedText);
}

void TFindDialog::SetMatchCase(bool on) { chkMatchCase->setChecked(on); }

void TFindDialog::SetWholeWord(bool on) { chkWholeWord->setChecked(on); }

// Like a length limit on the edit: of what was typed or pasted, only as much
// is kept as still fits.
void TFindDialog::TextEdited(const QString &text)
{
    if (Fits(text)) {
        acceptedText = text;
        return;
    }
    // The new part is what lies between the common start and the common end of both texts: from
    // "abcd" to "abXYcd" pre is 2, post is 2 and the new part is "XY".
    const QString &old = acceptedText;
    qsizetype pre = 0;
    while (pre < old.size() && pre < text.size() && old[pre] == text[pre])
        ++pre;
    // The common start may end inside a surrogate pair; the high half then goes to the new part,
    // so the pair is kept or dropped whole.
    if (pre > 0 && text[pre - 1].isHighSurrogate())
        --pre;
    // Stopping at pre keeps start and end from overlapping: from "aa" to "aaa" pre is 2, post
    // stays 0 and the new part is one "a".
    qsizetype post = 0;
    while (post < old.size() - pre && post < text.size() - pre
           && old[old.size() - 1 - post] == text[text.size() - 1 - post])
        ++post;
    if (post > 0 && text[text.size() - post].isLowSurrogate())
        --post;
    const QString head = text.left(pre), rest = text.right(post);
    // Just the new part is shortened, so the text that stood on both sides of it survives.
    QString kept = FitTail(head, text.mid(pre, text.size() - pre - post), rest);
    QString result = head + kept + rest;
    // FitTail leaves head and rest alone; should they be too long by themselves, the whole text is
    // cut from its end.
    if (!Fits(result))
        result = FitTail(QString(), result, QString());
    acceptedText = result;
    edtFindText->setText(result);
    // setText leaves the cursor at the end, so it is put back behind the inserted part. The
    // minimum covers a result that the second cut made shorter.
    edtFindText->setCursorPosition(int(qMin(head.size() + kept.size(), result.size())));
}

void TFindDialog::KeepClearOf(const QRect &found)
{
    const QRect frame = frameGeometry();
    if (!isVisible() || !frame.intersects(found))
        return;
    const QScreen *screen = this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const int gap = 8;
    // With found text from 100 to 119 and a dialog 150 high, the place below is 127. On a screen
    // area from 0 to 250 that would end at 277, so the place above is tried: 100 - 8 - 150 is -58,
    // which is raised to 0.
    QPoint to(frame.x(), found.bottom() + gap);
    if (room.isValid() && to.y() + frame.height() > room.bottom())
        to.setY(std::max(room.top(), found.top() - gap - frame.height()));
    move(to);
    placedAt = to;
}

void TFindDialog::ShowAt(QPoint globalPos)
{
    // Dragging the dialog does not change placedAt, so asking again for the same place leaves an
    // open dialog where the user put it.
    if (!isVisible() || globalPos != placedAt) {
        move(globalPos);
        placedAt = globalPos;
    }
    show();
    raise();
    activateWindow();
}
