/*
 * Parses the typed query against the codes of the chosen scope and runs it over the open document
 * or a list of files. Hits go to the window's segments pane, counts to the dialog's own text
 * field, and faults in the query or the files to the problem label. A change of scope refills the
 * codes and the saved queries. Running, copying and saving each parse the text anew, so no parsed
 * query is kept that could differ from the field.
 */
#include "app/QueryDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/BusyWindow.h"
#include "app/CommandHost.h"
#include "app/DocumentScope.h"
#include "app/SegmentsPane.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "query/Run.h"

TQueryDialog::TQueryDialog(TCommandHost &host, QWidget *parent)
    : QDialog(parent), host(host), scope(new TDocumentScope(host, this)), query(new QLineEdit(this)),
      saved(new QComboBox(this)), codes(new QLabel(this)), readable(new QLabel(this)), problem(new QLabel(this)),
      counts(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("dlgQuery"));
    setWindowTitle(QStringLiteral("Code Query"));
    query->setObjectName(QStringLiteral("edtQuery"));
    query->setPlaceholderText(QStringLiteral("Anger AND (Work OR Home)"));
    saved->setObjectName(QStringLiteral("cmbSavedQuery"));
    readable->setObjectName(QStringLiteral("lblQueryText"));
    readable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    problem->setObjectName(QStringLiteral("lblProblem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #b00000"));
    codes->setWordWrap(true);
    counts->setObjectName(QStringLiteral("txtCounts"));
    counts->setReadOnly(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Query:"), query);
    form->addRow(QStringLiteral("Sa&ved:"), saved);
    form->addRow(QStringLiteral("&Look in:"), scope);
    auto *help = new QLabel(QStringLiteral("AND, OR, NOT, MINUS, WITHIN, ENCLOSES, OVERLAPS, NEAR n WORDS, "
                                           "FOLLOWED BY [n CHARACTERS]; brackets nest."),
                            this);
    help->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(this);
    // The dialog does not connect accepted(), so running leaves it open despite the role. As
    // default button it also answers Enter in the query field.
    QPushButton *run = buttons->addButton(QStringLiteral("&Run"), QDialogButtonBox::AcceptRole);
    run->setObjectName(QStringLiteral("btnRunQuery"));
    run->setDefault(true);
    QPushButton *copyButton = buttons->addButton(QStringLiteral("&Copy"), QDialogButtonBox::ActionRole);
    copyButton->setObjectName(QStringLiteral("btnCopyQuery"));
    QPushButton *saveButton = buttons->addButton(QStringLiteral("&Save in Study\u2026"), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("btnSaveQuery"));
    buttons->addButton(QDialogButtonBox::Close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(help);
    layout->addWidget(codes);
    layout->addWidget(readable);
    layout->addWidget(problem);
    layout->addWidget(counts, 1);
    layout->addWidget(buttons);
    connect(run, &QPushButton::clicked, this, [this] { Run(); });
    connect(copyButton, &QPushButton::clicked, this, &TQueryDialog::copy);
    connect(saveButton, &QPushButton::clicked, this, &TQueryDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // activated() comes only from a choice by the user. currentIndexChanged() would also fire
    // while fillSaved() rebuilds the list, and would overwrite the typed query.
    connect(saved, &QComboBox::activated, this, &TQueryDialog::savedChanged);
    connect(scope, &TDocumentScope::Changed, this, &TQueryDialog::fillSaved);
    // Changed is connected only just before, so the first fill is made by hand.
    fillSaved();
    resize(620, 460);
}

// Refreshes the scope first, then rebuilds both the line of codes and the list of saved queries
// from it.
void TQueryDialog::fillSaved()
{
    scope->Refresh();
    QStringList names;
    for (const TTagInfo &t : scope->Codes())
        names.append(FromAnsi(t.Name));
    codes->setText(QStringLiteral("Codes: ") + names.join(QStringLiteral(", ")));
    saved->clear();
    // The entry shows name and query together, while its data holds the query alone, which
    // savedChanged() puts into the field.
    for (const auto &[name, text] : SavedQueries(scope->StudyFile()))
        saved->addItem(name + QStringLiteral(": ") + text, text);
    saved->setEnabled(saved->count() > 0);
}

void TQueryDialog::savedChanged(int index)
{
    // Only fills the field; the query runs when asked for.
    query->setText(saved->itemData(index).toString());
}

// Shows a fault, or clears the last one: empty text also hides the label so that it takes no room.
void TQueryDialog::tell(const QString &text)
{
    problem->setText(text);
    problem->setVisible(!text.isEmpty());
}

// Returns false if the scope has a problem, the query does not parse or a platform error stops the
// run, each with a message. A run without hits still returns true.
bool TQueryDialog::Run()
{
    tell(QString());
    scope->Refresh();
    if (const QString p = scope->Problem(); !p.isEmpty()) {
        tell(p);
        return false;
    }
    const TTagArray &counted = scope->Codes();
    TQuery q;
    try {
        q = TQuery::Parse(query->text(), counted);
    } catch (const EQueryError &e) {
        tell(e.message());
        // The parser reports where it stopped; the cursor goes there so that typing can go on at
        // the fault.
        query->setCursorPosition(e.Position);
        query->setFocus();
        return false;
    }
    readable->setText(q.Text());
    try {
        QStringList names;
        // perDocument runs parallel to names and perCode to counted, since a segment's Code is an
        // index into that array. The summary relies on both orders.
        QList<int> perDocument, perCode(counted.size(), 0);
        int withResults = 0;
        {
            TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Query %v/%m"));
            if (scope->Current() == TDocumentScope::OpenDocument) {
                const QString text = scope->OpenText();
                TSegmentList rows = QuerySegments(q, text, counted);
                names.append(scope->OpenPath());
                perDocument.append(int(rows.size()));
                // Counted before the rows are moved into the call that shows them.
                for (const TSegment &s : rows)
                    ++perCode[s.Code];
                withResults = 1;
                host.ShowSegmentRows({{scope->OpenPath(), text}}, {std::move(rows)}, counted);
            } else {
                // The pane shows the results as the documents are done, in their order:
                // the first batch painted at once, later ones a few times a second.
                names = scope->Paths();
                host.BeginSegmentsOf(counted);
                std::vector<TDocumentSegments> batch;
                QElapsedTimer shown;
                const auto flush = [&] {
                    // Leaves the timer alone when there is nothing to show, so documents without
                    // hits do not delay the first batch.
                    if (batch.empty())
                        return;
                    host.AppendSegmentsOf(std::move(batch));
                    // A moved-from vector is valid but its content is unspecified; clear() makes
                    // it empty for certain.
                    batch.clear();
                    busy.Show();
                    shown.start();
                };
                StreamQueryKept(q, counted, names, [&](int i, TDocumentSegments &&d) {
                    // Documents without hits are recorded too, as 0, which keeps the counts in
                    // step with names; only those with hits go to the pane. The size is taken
                    // before d is moved into the batch.
                    perDocument.append(int(d.Segments.size()));
                    for (const TSegment &s : d.Segments)
                        ++perCode[s.Code];
                    if (!d.Segments.empty()) {
                        ++withResults;
                        batch.push_back(std::move(d));
                    }
                    busy.Progress(i + 1, names.size());
                    // The timer is invalid until the first flush, so the first hits appear at
                    // once. After that, hits 100 and 200 ms after a flush wait, and a document
                    // finished at 260 ms sends them along with its own. The time is checked only
                    // when a document is done.
                    if (!shown.isValid() || shown.elapsed() >= 250)
                        flush();
                });
                // Sends the hits still waiting when the last document finished inside the 250 ms.
                flush();
            }
        }
        QString summary;
        int total = 0;
        for (int n : perDocument)
            total += n;
        // For three files with 2, 0 and 3 hits this reads 5 results in 2 documents. The lines
        // below list all three files, but only codes that have hits.
        summary += QStringLiteral("%1 result(s) in %2 document(s)\n").arg(total).arg(withResults);
        for (qsizetype i = 0; i < names.size(); ++i)
            summary += QStringLiteral("%1\t%2\n").arg(perDocument.value(i)).arg(QFileInfo(names[i]).fileName());
        summary += u'\n';
        for (qsizetype c = 0; c < counted.size(); ++c)
            if (perCode.value(c) > 0)
                summary += QStringLiteral("%1\t%2\n").arg(perCode[c]).arg(FromAnsi(counted[c].Name));
        counts->setPlainText(summary);
    } catch (const EPlatformError &e) {
        tell(e.message());
        return false;
    }
    return true;
}

void TQueryDialog::copy()
{
    try {
        // Copies the parsed query's own text, not the typed one. A faulty query throws before the
        // clipboard is touched.
        QApplication::clipboard()->setText(TQuery::Parse(query->text(), scope->Codes()).Text());
    } catch (const EQueryError &e) {
        tell(e.message());
    }
}

void TQueryDialog::save()
{
    RunCommand([&] {
        // A reference, not a copy: the assignments below update the study held by the scope, from
        // which fillSaved() takes its list.
        TStudyFile &study = scope->StudyFile();
        if (study.FilePath.isEmpty())
            return tell(QStringLiteral("Choose a study under Look in: the query is kept in its file."));
        // Parsed before a name is asked for, so a faulty query ends the command without opening
        // the input dialog. The query's text is also offered as its name.
        const QString text = TQuery::Parse(query->text(), scope->Codes()).Text();
        bool ok = false;
        const QString name = QInputDialog::getText(this, QStringLiteral("Save Query"), QStringLiteral("Name:"),
                                                   QLineEdit::Normal, text, &ok);
        if (!ok || name.trimmed().isEmpty())
            return;
        // The study as it stands now, not as it was when chosen here: the open study
        // goes through the window (which keeps its file and its pane as one), another
        // one is read again first.
        const TStudyFile *open = host.OpenStudy();
        // QFileInfo compares the files meant, not the strings, so two spellings of one path count
        // as the same study.
        if (open && QFileInfo(open->FilePath) == QFileInfo(study.FilePath)) {
            TStudyFile changed = *open;
            SaveQuery(changed, name, text);
            host.ChangeStudy(changed);
            // Asked for again after the change, as the pointer taken earlier belongs to the state
            // before it.
            study = *host.OpenStudy();
        } else {
            // Reading the file again keeps changes made to it since it was chosen; writing the
            // held copy back would undo them.
            study = ReadStudy(study.FilePath);
            SaveQuery(study, name, text);
            WriteStudy(study, study.FilePath);
        }
        fillSaved();
    });
}
