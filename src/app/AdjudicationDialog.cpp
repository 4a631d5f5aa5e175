/*
 * Lets the user settle each difference between coded versions and writes the result. The
 * constructor fills a table whose row number is the index into agreement.All.Differences, with a
 * combo box per row that carries the decision as item data. Moving to another row makes
 * showDifference rebuild the pane with every version's text at that place. The boxes are the only
 * store of decisions: Decisions reads them when WriteAgreedVersion needs them, so the rows must
 * stay in their original order.
 */
#include "app/AdjudicationDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "formats/TextFile.h"
#include "stats/Statistics.h"
#include "study/Adjudication.h"

namespace {

// Keeps a table cell on one line while still showing where a break was.
QString oneLine(QString s)
{
    s.replace(QLatin1String("\r\n"), QStringLiteral(" \u21b5 "));
    return s;
}

// A version's text as HTML that keeps its line breaks, one for each CR LF.
QString shown(QString s)
{
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return EscapeHtml(s);
}

} // namespace

// The agreement is held by reference, not copied, so the caller must keep it alive and unchanged
// for as long as the dialog exists.
TAdjudicationDialog::TAdjudicationDialog(QWidget *owner, const TCoderAgreement &agreement)
    : QDialog(owner), agreement(agreement)
{
    setObjectName(QStringLiteral("dlgAdjudication"));
    setWindowTitle(QStringLiteral("Adjudicate the differences"));
    resize(1000, 640);
    const TAgreement &all = agreement.All;
    const int versions = int(all.Versions.size());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("%1 differences between %2 versions. For each, choose the version whose coding holds.")
            .arg(all.Differences.size())
            .arg(versions),
        this));
    auto *split = new QSplitter(Qt::Vertical, this);
    // Six fixed columns come first, then one per version: three versions make nine columns, with
    // the segments in 6 to 8.
    tblDifferences = new QTableWidget(int(all.Differences.size()), 6 + versions, split);
    tblDifferences->setObjectName(QStringLiteral("tblDifferences"));
    QStringList head = {QStringLiteral("Holds"), QStringLiteral("Code"), QStringLiteral("Line"),
                        QStringLiteral("Column"), QStringLiteral("Coded in"), QStringLiteral("Context")};
    for (int v = 0; v < versions; ++v)
        head.append(QStringLiteral("Segment in %1").arg(v + 1));
    tblDifferences->setHorizontalHeaderLabels(head);
    tblDifferences->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblDifferences->setSelectionMode(QAbstractItemView::SingleSelection);
    tblDifferences->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < all.Differences.size(); ++r) {
        const TDifference &d = all.Differences[r];
        auto *box = new QComboBox(tblDifferences);
        // The item data is the decision itself, so the order of entries can change without
        // affecting Decisions. A combo box selects its first entry when it is filled, so a row
        // nobody touches counts as decided for the first version.
        for (int v = 0; v < versions; ++v)
            box->addItem(DecisionText(agreement, v), v);
        box->addItem(DecisionText(agreement, AllVersions), AllVersions);
        box->addItem(DecisionText(agreement, NoVersion), NoVersion);
        tblDifferences->setCellWidget(r, 0, box);
        tblDifferences->setItem(r, 1, new QTableWidgetItem(FromAnsi(all.Codes[d.Code].Name)));
        tblDifferences->setItem(r, 2, new QTableWidgetItem(QString::number(d.Line)));
        tblDifferences->setItem(r, 3, new QTableWidgetItem(QString::number(d.Column)));
        tblDifferences->setItem(r, 4, new QTableWidgetItem(d.CodersText()));
        const QString &text = agreement.Uncoded[0].Text;
        // Up to 20 characters of context on each side, with the difference in square brackets.
        // Near the start there is less: Begin at 5 gives from 0 and five characters before the
        // bracket.
        const int from = std::max(0, d.Begin - 20);
        tblDifferences->setItem(
            r, 5,
            new QTableWidgetItem(oneLine(text.mid(from, d.Begin - from) + u'[' + d.Text + u']' + text.mid(d.End, 20))));
        for (int v = 0; v < versions; ++v)
            tblDifferences->setItem(r, 6 + v, new QTableWidgetItem(oneLine(PlaceInVersion(agreement, v, d, 0).Segment)));
    }
    tblDifferences->resizeColumnsToContents();
    txtVersions = new QTextBrowser(split);
    txtVersions->setObjectName(QStringLiteral("txtVersions"));
    layout->addWidget(split, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role neither accepts nor rejects, so the dialog stays open after writing and the
    // choices can be changed and written again.
    QPushButton *write = buttons->addButton(QStringLiteral("Write the agreed version\u2026"),
                                            QDialogButtonBox::ActionRole);
    write->setObjectName(QStringLiteral("btnWriteAgreed"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(write, &QPushButton::clicked, this, [this] { RunCommand([this] { WriteAgreedVersion(); }); });
    connect(tblDifferences, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int, int) { showDifference(row); });
    // Comes after the connection above, so that selecting the first row also fills the pane.
    // Column 1 is used because column 0 is covered by the combo box.
    if (!all.Differences.isEmpty())
        tblDifferences->setCurrentCell(0, 1);
}

// The row must exist: callers use the pointer without testing it, and the cast gives null where
// there is no combo box.
QComboBox *TAdjudicationDialog::choice(int row) const
{
    return qobject_cast<QComboBox *>(tblDifferences->cellWidget(row, 0));
}

QList<int> TAdjudicationDialog::Decisions() const
{
    QList<int> out;
    for (int r = 0; r < tblDifferences->rowCount(); ++r)
        out.append(choice(r)->currentData().toInt());
    return out;
}

// The decision must be one the box offers. For another value findData gives -1, which leaves
// nothing selected, and Decisions then reads that row as 0, the first version.
void TAdjudicationDialog::SetDecision(int difference, int decision)
{
    QComboBox *box = choice(difference);
    box->setCurrentIndex(box->findData(decision));
}

void TAdjudicationDialog::showDifference(int row)
{
    // Qt reports row -1 when no cell is current.
    if (row < 0 || row >= agreement.All.Differences.size())
        return txtVersions->clear();
    const TDifference &d = agreement.All.Differences[row];
    QString html;
    for (int v = 0; v < agreement.All.Versions.size(); ++v) {
        const TVersionPlace p = PlaceInVersion(agreement, v, d);
        // All five values go into one arg call, which fills the places in a single pass; with
        // chained calls, a "%1" inside the document's own text would be taken for a place. Coders
        // counts versions from 1 while v counts from 0, hence v + 1.
        html += QStringLiteral("<p><b>%1</b>%2<br><span style=\"white-space: pre-wrap\">%3<span "
                               "style=\"background: #ffe08a\">%4</span>%5</span></p>")
                    .arg(EscapeHtml(DecisionText(agreement, v)),
                         d.Coders.contains(v + 1) ? QStringLiteral(" (codes it)") : QStringLiteral(" (does not code it)"),
                         shown(p.Before), shown(p.Inside), shown(p.After));
    }
    txtVersions->setHtml(html);
}

bool TAdjudicationDialog::WriteAgreedVersion()
{
    TFileDialog save(this, TFileDialog::Save);
    save.Title = QStringLiteral("Write the agreed version");
    save.Filter = QStringLiteral("Unicode text (*.txt)|*.txt");
    save.Extension = QStringLiteral(".txt");
    save.InitialDir = FolderPart(agreement.All.Versions.value(0));
    if (!save.Execute())
        return false;
    const QString path = QFileInfo(save.FileName).absoluteFilePath();
    // The absolute path catches the same name even when no file is there; the canonical path also
    // catches a version reached through a symbolic link. The latter is empty for a missing file,
    // so without the exists test a new name would equal any version whose file is gone and be
    // refused.
    for (const QString &version : agreement.All.Versions)
        if (QFileInfo(version).absoluteFilePath() == path
            || (QFileInfo::exists(path) && QFileInfo(version).canonicalFilePath() == QFileInfo(path).canonicalFilePath())) {
            ShowMessage(QStringLiteral("\"%1\" is one of the versions compared: choose another name for the agreed "
                                       "version.")
                            .arg(save.FileName));
            return false;
        }
    // Asked only now, so that a version's name is refused before anything is asked.
    if (!MayReplace(this, path))
        return false;
    // Read once, so that the text and the table are made from the same choices.
    const QList<int> decisions = Decisions();
    const QByteArray agreed = EncodeUnicodeLines(SplitLines(AgreedText(agreement, decisions)));
    const QFileInfo info(path);
    // Only the last suffix is dropped: "study.v2.txt" gives "study.v2-decisions.csv" in the same
    // folder.
    const QString table = info.dir().filePath(info.completeBaseName() + QStringLiteral("-decisions.csv"));
    // Both are written whole before either replaces its file, so a failed write
    // leaves the earlier pair; the table names the text it belongs to by its
    // checksum, which shows a pair that a kill between the two renames left half new.
    TStagedFile text(path, agreed);
    TStagedFile tableFile(table, FormatDecisionsCsv(agreement, decisions, info.fileName(), agreed));
    text.Commit();
    tableFile.Commit();
    ShowMessage(QStringLiteral("The agreed version is written to \"%1\", the decisions to \"%2\".").arg(path, table));
    return true;
}
