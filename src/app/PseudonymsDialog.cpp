/*
 * Turns what stands in the dialog's fields into a pseudonymising run. Key() reads the key table
 * and Job() turns the source field into documents and a code list; suggesting, previewing and
 * applying each start from these two, so the widgets are the only state. No plan is kept between
 * clicks: applying plans afresh instead of using an earlier preview. BeforeWrite is asked before
 * documents are written or restored, and AfterReplace follows once files were changed where they
 * lie. Exceptions thrown by the work end in Fail's message box.
 */
#include "app/PseudonymsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "codelist/TagInfo.h"
#include "formats/DocumentText.h"
#include "platform/Errors.h"
#include "platform/Strings.h"
#include "pseudonyms/Suggestions.h"
#include "study/StudyFile.h"

namespace {

QPushButton *Button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // In a QDialog a push button is auto-default unless told otherwise, and Enter in a line edit
    // could then press one of these, such as Browse or Apply.
    b->setAutoDefault(false);
    return b;
}

// An EPlatformError brings its own message text; any other exception has only what(), whose bytes
// are read as UTF-8.
void Fail(QWidget *parent, const std::exception &e)
{
    const auto *p = dynamic_cast<const EPlatformError *>(&e);
    QMessageBox::warning(parent, QStringLiteral("Pseudonymise"), p ? p->message() : QString::fromUtf8(e.what()));
}

} // namespace

// Lays out the groups from top to bottom, then connects the buttons. Widgets and connections
// belong to this dialog and end with it, so the lambdas may use the members through this.
TPseudonymsDialog::TPseudonymsDialog(QWidget *parent, const QString &document) : QDialog(parent)
{
    setObjectName(QStringLiteral("PseudonymsDialog"));
    setWindowTitle(QStringLiteral("Pseudonymise"));
    auto *layout = new QVBoxLayout(this);

    auto *what = new QHBoxLayout;
    what->addWidget(new QLabel(QStringLiteral("Study or document:"), this));
    source = new QLineEdit(document, this);
    source->setObjectName(QStringLiteral("edtSource"));
    what->addWidget(source, 1);
    QPushButton *browse = Button(this, QStringLiteral("Browse…"), "btnSource");
    what->addWidget(browse);
    layout->addLayout(what);

    auto *keyBox = new QGroupBox(QStringLiteral("Key (original → replacement)"), this);
    auto *keyLayout = new QVBoxLayout(keyBox);
    table = new QTableWidget(0, 3, keyBox);
    table->setObjectName(QStringLiteral("tblKey"));
    // Key(), SetKey() and the Add button address these columns by number: 0 is the original, 1 the
    // replacement, 2 the check box. A change of order here has to be made there too.
    table->setHorizontalHeaderLabels({QStringLiteral("Original"), QStringLiteral("Replacement"), QStringLiteral("'s forms")});
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    keyLayout->addWidget(table);
    auto *keyButtons = new QHBoxLayout;
    QPushButton *add = Button(keyBox, QStringLiteral("Add"), "btnKeyAdd");
    QPushButton *remove = Button(keyBox, QStringLiteral("Remove"), "btnKeyRemove");
    QPushButton *load = Button(keyBox, QStringLiteral("Load Key…"), "btnKeyLoad");
    QPushButton *save = Button(keyBox, QStringLiteral("Save Key…"), "btnKeySave");
    for (QPushButton *b : {add, remove, load, save})
        keyButtons->addWidget(b);
    keyButtons->addStretch();
    keyLayout->addLayout(keyButtons);
    layout->addWidget(keyBox, 2);

    auto *suggestBox = new QGroupBox(QStringLiteral("Suggestions (never replaced unless taken into the key)"), this);
    auto *suggestLayout = new QVBoxLayout(suggestBox);
    suggestions = new QTableWidget(0, 3, suggestBox);
    suggestions->setObjectName(QStringLiteral("tblSuggestions"));
    suggestions->setHorizontalHeaderLabels({QStringLiteral("Text"), QStringLiteral("Kind"), QStringLiteral("Count")});
    suggestions->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    suggestions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // addSuggestions() asks for selectedRows(), which returns only rows selected across all
    // columns. Selecting single cells would leave it nothing to take.
    suggestions->setSelectionBehavior(QAbstractItemView::SelectRows);
    suggestLayout->addWidget(suggestions);
    auto *suggestButtons = new QHBoxLayout;
    QPushButton *find = Button(suggestBox, QStringLiteral("Suggest"), "btnSuggest");
    QPushButton *take = Button(suggestBox, QStringLiteral("Add to Key"), "btnTakeSuggestion");
    suggestButtons->addWidget(find);
    suggestButtons->addWidget(take);
    suggestButtons->addStretch();
    suggestLayout->addLayout(suggestButtons);
    layout->addWidget(suggestBox, 1);

    auto *outBox = new QGroupBox(QStringLiteral("Result"), this);
    auto *outLayout = new QGridLayout(outBox);
    copies = new QRadioButton(QStringLiteral("New copies in folder:"), outBox);
    copies->setObjectName(QStringLiteral("rbCopies"));
    // The two radio buttons exclude each other because they share outBox as parent. Apply()
    // therefore asks only this one and takes unchecked to mean in place.
    copies->setChecked(true);
    folder = new QLineEdit(outBox);
    folder->setObjectName(QStringLiteral("edtFolder"));
    QPushButton *browseFolder = Button(outBox, QStringLiteral("Browse…"), "btnFolder");
    inPlace = new QRadioButton(QStringLiteral("In place, keeping a restore point"), outBox);
    inPlace->setObjectName(QStringLiteral("rbInPlace"));
    outLayout->addWidget(copies, 0, 0);
    outLayout->addWidget(folder, 0, 1);
    outLayout->addWidget(browseFolder, 0, 2);
    outLayout->addWidget(inPlace, 1, 0, 1, 3);
    layout->addWidget(outBox);

    preview = new QPlainTextEdit(this);
    preview->setObjectName(QStringLiteral("txtPreview"));
    preview->setReadOnly(true);
    layout->addWidget(preview, 2);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *previewButton = Button(this, QStringLiteral("Preview"), "btnPreview");
    QPushButton *apply = Button(this, QStringLiteral("Apply"), "btnApply");
    QPushButton *restore = Button(this, QStringLiteral("Restore Before Pseudonymising…"), "btnRestore");
    // Buttons with ActionRole neither accept nor reject, so the dialog stays open and the result
    // can be read in the preview field. Close has the reject role and ends the dialog through
    // rejected().
    buttons->addButton(previewButton, QDialogButtonBox::ActionRole);
    buttons->addButton(apply, QDialogButtonBox::ActionRole);
    buttons->addButton(restore, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    resize(760, 720);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString p = QFileDialog::getOpenFileName(this, QStringLiteral("Study or Document"), source->text(),
                                                       StudyFilter + QStringLiteral(";;Documents (*.txt *.rtf)"));
        if (!p.isEmpty())
            source->setText(p);
    });
    connect(browseFolder, &QPushButton::clicked, this, [this] {
        const QString p = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder for the Copies"), folder->text());
        if (!p.isEmpty())
            folder->setText(p);
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const int row = table->rowCount();
        table->insertRow(row);
        auto *check = new QTableWidgetItem;
        // Without Qt::ItemIsEditable the cell can be ticked, but no text can be typed beside the
        // box.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        table->setItem(row, 2, check);
        // insertRow() leaves the cells without items and editItem() needs one, so an item is made
        // for the original and opened for typing. The replacement cell stays without an item until
        // something is entered; Key() reads it as empty text.
        table->editItem(table->item(row, 0) ? table->item(row, 0) : (table->setItem(row, 0, new QTableWidgetItem), table->item(row, 0)));
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 while no cell is current, as in an empty table. Just the current row
        // goes, even if several are selected.
        if (table->currentRow() >= 0)
            table->removeRow(table->currentRow());
    });
    connect(load, &QPushButton::clicked, this, [this] {
        const QString p = QFileDialog::getOpenFileName(this, QStringLiteral("Load Key"), QString(),
                                                       QStringLiteral("Key (*.csv)"));
        if (p.isEmpty())
            return;
        try {
            QStringList problems;
            // The loaded key replaces the whole table. If ReadKey() throws, SetKey() is not
            // reached and the table stays as it was; problems that did not throw are shown after
            // the entries are in.
            SetKey(ReadKey(p, &problems));
            if (!problems.isEmpty())
                QMessageBox::information(this, QStringLiteral("Pseudonymise"), problems.join(u'\n'));
        } catch (const std::exception &e) {
            Fail(this, e);
        }
    });
    connect(save, &QPushButton::clicked, this, [this] {
        const QString p = QFileDialog::getSaveFileName(this, QStringLiteral("Save Key"), QString(),
                                                       QStringLiteral("Key (*.csv)"));
        if (p.isEmpty())
            return;
        try {
            // The file gets the key as Key() delivers it: rows without an original are left out
            // and originals are normalised, so it can differ from what the table shows.
            WriteKey(Key(), p);
        } catch (const std::exception &e) {
            Fail(this, e);
        }
    });
    connect(find, &QPushButton::clicked, this, &TPseudonymsDialog::Suggest);
    connect(take, &QPushButton::clicked, this, &TPseudonymsDialog::addSuggestions);
    connect(previewButton, &QPushButton::clicked, this, &TPseudonymsDialog::Preview);
    connect(apply, &QPushButton::clicked, this, &TPseudonymsDialog::Apply);
    connect(restore, &QPushButton::clicked, this, [this] {
        const QString p = QFileDialog::getExistingDirectory(this, QStringLiteral("Restore Point"),
                                                            QFileInfo(source->text()).absolutePath()
                                                                + QStringLiteral("/.velmora-restore"));
        if (p.isEmpty())
            return;
        try {
            // RestorePseudonyms() is given the chosen folder alone. The documents of the source
            // field serve the two callbacks, which use them to tell whether the open document is
            // concerned.
            const QStringList documents = Job().Documents;
            // Asked before the restore, since saving the open document afterwards would overwrite
            // the file just brought back. Both callbacks may be unset, and calling an empty
            // std::function would throw.
            if (BeforeWrite && !BeforeWrite(documents))
                return;
            RestorePseudonyms(p);
            if (AfterReplace)
                AfterReplace(documents);
            preview->setPlainText(QStringLiteral("The files before pseudonymising are back from %1.").arg(p));
        } catch (const std::exception &e) {
            Fail(this, e);
        }
    });
}

// Reads the table from top to bottom; the order of the rows becomes the order of the key.
// Duplicate originals and empty replacements are passed on unchanged.
TPseudonymKey TPseudonymsDialog::Key() const
{
    TPseudonymKey key;
    for (int r = 0; r < table->rowCount(); ++r) {
        // A cell never filled has no item, so each access tests for null and falls back to empty
        // text or an unticked box.
        auto text = [&](int c) { return table->item(r, c) ? table->item(r, c)->text() : QString(); };
        // The test for emptiness comes after normalising. Skipped rows shift the numbering: of
        // three rows with the second blank, the third becomes entry 1 of the key, so key indexes
        // must not be used as table rows.
        TPseudonym p{NormalizedOriginal(text(0)), text(1), table->item(r, 2) && table->item(r, 2)->checkState() == Qt::Checked};
        if (!p.Original.isEmpty())
            key.append(p);
    }
    return key;
}

void TPseudonymsDialog::SetKey(const TPseudonymKey &key)
{
    // Replaces the table's content instead of adding to it. Dropping the rows deletes their items,
    // and the new ones belong to the table once set.
    table->setRowCount(0);
    for (const TPseudonym &p : key) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(p.Original));
        table->setItem(row, 1, new QTableWidgetItem(p.Replacement));
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(p.Inflected ? Qt::Checked : Qt::Unchecked);
        table->setItem(row, 2, check);
    }
}

// Works out what a run covers from the source field. Callers keep the call inside their try block,
// together with the reading and planning that follow.
TPseudonymJob TPseudonymsDialog::Job() const
{
    const QString path = source->text().trimmed();
    // The ending of the name alone decides, in capitals or not, whether the path is taken as a
    // study; any other path is a single document.
    if (path.endsWith(StudySuffix, Qt::CaseInsensitive))
        return StudyJob(path);
    TPseudonymJob job;
    // An empty field gives a job without documents rather than an error. The absolute path keeps
    // the job independent of the current folder.
    if (!path.isEmpty())
        job.Documents.append(QFileInfo(path).absoluteFilePath());
    // The open document's tags are those of the loaded code list, if any.
    if (TagIniFile)
        job.CodeList = TagIniFile->FileName();
    return job;
}

// Fills the suggestions table from the job's documents. The key is passed to the suggester but not
// changed; that takes addSuggestions().
void TPseudonymsDialog::Suggest()
{
    try {
        const TPseudonymJob job = Job();
        TTagArray tags;
        if (!job.CodeList.isEmpty()) {
            TIniFile ini(job.CodeList);
            ReadTagList(ini, tags);
        }
        // One suggester is fed all documents before its result is asked for, so the table holds a
        // single list for the whole job and not one per document.
        TSuggester s(Key(), tags);
        for (const QString &d : job.Documents)
            s.Add(ReadDocumentText(d));
        const QList<TSuggestion> found = s.Result();
        // Cleared only after reading and searching have succeeded; if a document cannot be read,
        // the earlier suggestions stay.
        suggestions->setRowCount(0);
        for (const TSuggestion &x : found) {
            const int row = suggestions->rowCount();
            suggestions->insertRow(row);
            suggestions->setItem(row, 0, new QTableWidgetItem(x.Text));
            suggestions->setItem(row, 1, new QTableWidgetItem(x.Kind));
            suggestions->setItem(row, 2, new QTableWidgetItem(QString::number(x.Count)));
        }
    } catch (const std::exception &e) {
        Fail(this, e);
    }
}

// Moves the selected suggestions into the key: entries are appended to a copy of the key, the
// table is rebuilt from it, and the taken rows leave the list.
void TPseudonymsDialog::addSuggestions()
{
    TPseudonymKey key = Key();
    QList<int> rows;
    for (const QModelIndex &i : suggestions->selectionModel()->selectedRows())
        rows.append(i.row());
    // The selection need not come in table order. Sorted, the entries join the key from top to
    // bottom, and the loop at the end can remove rows from the bottom up.
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
        const QString kind = suggestions->item(r, 1)->text();
        int n = 1;
        for (const TPseudonym &p : key)
            n += p.Replacement.startsWith(u'[') ? 1 : 0;
        // Names and speakers share the label P; any other kind is labelled with its own name in
        // capitals.
        const QString label = kind == u"name" || kind == u"speaker" ? QStringLiteral("P") : kind.toUpper();
        key.append({suggestions->item(r, 0)->text(), QStringLiteral("[%1%2]").arg(label).arg(n), false});
    }
    // The table is rebuilt from Key(), so rows without an original disappear from it as well.
    SetKey(key);
    // Removing a row moves those below it up. With rows 1 and 3 taken, removing 1 first would make
    // 3 point at the former row 4; from the end, the remaining numbers stay right.
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        suggestions->removeRow(rows[i]);
}

// Plans and describes without calling a writing function. BeforeWrite is not asked, so unsaved
// changes in the open document are missing from the preview, as the files are read from disk.
void TPseudonymsDialog::Preview()
{
    try {
        const TPseudonymKey key = Key();
        const TPseudonymPlan plan = PlanPseudonyms(key, Job());
        preview->setPlainText(DescribePlan(key, plan));
    } catch (const std::exception &e) {
        Fail(this, e);
    }
}

// Runs in a fixed order: settle unsaved work, plan, write, let the window reload, then scan the
// results with the same key and report. The key is read once at the start, so plan and scan agree
// on it.
void TPseudonymsDialog::Apply()
{
    try {
        const TPseudonymKey key = Key();
        const TPseudonymJob job = Job();
        // Has to come before planning: if the open document is saved here, the plan must be made
        // from the saved file. It is asked for copies too, because they are also made from the
        // files on disk.
        if (BeforeWrite && !BeforeWrite(job.Documents))
            return;
        const TPseudonymPlan plan = PlanPseudonyms(key, job);
        TPseudonymWritten w;
        QStringList scanned;
        if (copies->isChecked()) {
            if (folder->text().trimmed().isEmpty()) {
                QMessageBox::information(this, QStringLiteral("Pseudonymise"), QStringLiteral("Choose a folder for the copies."));
                return;
            }
            w = WriteCopies(plan, folder->text().trimmed());
            // For copies the scan is given the folder itself; for a run in place, the list of
            // written files.
            scanned.append(folder->text().trimmed());
        } else {
            w = WriteInPlace(plan);
            scanned = w.Files;
            // Called right after writing, before the scan and report, so the window already shows
            // the replaced text if one of those steps throws.
            if (AfterReplace)
                AfterReplace(w.Files);
        }
        QString out = QStringLiteral("%1 replaced in %2.\nReport: %3\nAs a page: %4\n")
                          .arg(CountOf(plan.Places().size(), "place", "places"), CountOf(w.Files.size(), "file", "files"),
                               w.Report, w.HtmlReport);
        if (!w.RestorePoint.isEmpty())
            out += QStringLiteral("Restore point: %1\n").arg(w.RestorePoint);
        // The scan gets the tags of the plan's code list, and each find says whether it lies in a
        // tag. A job without a code list passes an empty array.
        TTagArray tags;
        if (!plan.Job.CodeList.isEmpty()) {
            TIniFile ini(plan.Job.CodeList);
            ReadTagList(ini, tags);
        }
        const QList<TRemaining> left = ScanForOriginals(key, scanned, tags);
        int outside = 0;
        QString list;
        for (const TRemaining &r : left) {
            // Finds inside tags are listed but not counted. With three finds, one of them in a
            // tag, the report says 2 originals are left and lists three lines, one marked as kept.
            outside += r.InTag ? 0 : 1;
            list += QStringLiteral("  %1 (%2) %3:%4  %5%6\n").arg(r.File, r.Where).arg(r.Line).arg(r.Column)
                        .arg(r.Found, r.InTag ? QStringLiteral("  (in a tag, kept)") : QString());
        }
        out += outside == 0 ? QStringLiteral("Final scan: no original of the key is left.\n")
                            : QStringLiteral("Final scan: %1 originals are left:\n").arg(outside);
        preview->setPlainText(out + list);
    } catch (const std::exception &e) {
        Fail(this, e);
    }
}
