/*
 * Searches documents for a text and counts their words, in two windows that each read their
 * documents and codes from a TDocumentScope. A search clears the old hits, then appends new ones
 * document by document to the hits array, the tree and the segments pane, so a tree row's number
 * is also its index in hits. Jumping, exporting and coding work from those kept hits without
 * searching again. A count fills counts and its own tree; a word picked there goes through
 * SearchWord to the same searchIn that the Search button uses.
 */
#include "app/SearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "app/BusyWindow.h"
#include "app/CodingCommands.h"
#include "app/CommandHost.h"
#include "app/Dialogs.h"
#include "app/DocumentScope.h"
#include "app/SegmentsPane.h"
#include "app/WindowState.h"
#include "formats/DocumentText.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "formats/TextFile.h"

namespace {

// Starts hidden so that it takes no room in the layout until tell gives it a text.
QLabel *problemLabel(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lblProblem"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #b00000"));
    l->hide();
    return l;
}

// An empty text hides the label, so the same call that shows a problem also clears it before the
// next attempt.
void tell(QLabel *l, const QString &text)
{
    l->setText(text);
    l->setVisible(!text.isEmpty());
}

// Refills the box and keeps the choice by position, not by name: position 7 in a list that now has
// 5 items becomes 4, and the -1 of a box never filled becomes 0. When first is given it takes
// position 0, so callers must subtract 1 to get the index of a code; without it the position is
// the index.
void fillCodeBox(QComboBox *box, const TTagArray &codes, const QString &first)
{
    const int was = box->currentIndex();
    box->clear();
    if (!first.isEmpty())
        box->addItem(first);
    for (const TTagInfo &t : codes)
        box->addItem(FromAnsi(t.Name));
    box->setCurrentIndex(std::clamp(was, 0, int(box->count()) - 1));
}

std::unique_ptr<TFileDialog> exportDialog(QWidget *owner)
{
    auto d = std::make_unique<TFileDialog>(owner, TFileDialog::Save);
    d->ConfirmOverwrite = true;
    return d;
}

// Sets every property on each call, because one dialog object serves both kinds of export and
// still holds the values of the last one. False means the user chose no file, and the caller must
// then write nothing.
bool askExport(TFileDialog &d, const QString &title, bool html)
{
    d.Title = title;
    d.Filter = html ? QStringLiteral("HTML page|*.htm;*.html") : QStringLiteral("CSV table|*.csv");
    d.Extension = html ? QStringLiteral(".htm") : QStringLiteral(".csv");
    d.FilterIndex = 1;
    return d.Execute();
}

} // namespace

TSearchDialog::TSearchDialog(TCommandHost &host, QWidget *parent)
    : QDialog(parent), host(host), scope(new TDocumentScope(host, this)), text(new QLineEdit(this)),
      mode(new QComboBox(this)), matchCase(new QCheckBox(QStringLiteral("&Match case"), this)),
      within(new QComboBox(this)), speakers(new QLineEdit(this)), codeWith(new QComboBox(this)), problem(problemLabel(this)),
      lines(new QTreeWidget(this)), saveDialog(exportDialog(this))
{
    setObjectName(QStringLiteral("dlgSearchDocuments"));
    setWindowTitle(QStringLiteral("Search Documents"));
    text->setObjectName(QStringLiteral("edtSearch"));
    mode->setObjectName(QStringLiteral("cmbSearchMode"));
    // The order matters: searchIn casts the position in this box straight to TSearchMode, and
    // SearchWord relies on whole words being at 0.
    mode->addItems({QStringLiteral("Whole words"), QStringLiteral("Phrase"), QStringLiteral("Pattern")});
    mode->setCurrentIndex(1);
    matchCase->setObjectName(QStringLiteral("chkMatchCase"));
    within->setObjectName(QStringLiteral("cmbWithinCode"));
    codeWith->setObjectName(QStringLiteral("cmbCodeWith"));
    lines->setObjectName(QStringLiteral("lstHits"));
    lines->setHeaderLabels({QStringLiteral("Document"), QStringLiteral("Line"), QStringLiteral("Before"),
                            QStringLiteral("Match"), QStringLiteral("After")});
    lines->setRootIsDecorated(false);
    lines->setUniformRowHeights(true);
    lines->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Find:"), text);
    auto *how = new QHBoxLayout;
    how->addWidget(mode);
    how->addWidget(matchCase);
    how->addWidget(new QLabel(QStringLiteral("In:"), this));
    how->addWidget(within, 1);
    // A row of several controls: the label's key goes to the first of them.
    auto *howLabel = new QLabel(QStringLiteral("&As:"), this);
    howLabel->setBuddy(mode);
    form->addRow(howLabel, how);
    form->addRow(QStringLiteral("&Look in:"), scope);
    // Only some speakers' turns: typed, or ticked among the open document's.
    speakers->setObjectName(QStringLiteral("edtSpeakers"));
    speakers->setPlaceholderText(QStringLiteral("every speaker"));
    speakers->setToolTip(QStringLiteral("Only hits inside these speakers' turns (names separated by commas)"));
    auto *pick = new QPushButton(QStringLiteral("Choose\u2026"), this);
    pick->setObjectName(QStringLiteral("btnSearchSpeakers"));
    auto *who = new QHBoxLayout;
    who->addWidget(speakers, 1);
    who->addWidget(pick);
    auto *whoLabel = new QLabel(QStringLiteral("S&peakers:"), this);
    whoLabel->setBuddy(speakers);
    form->addRow(whoLabel, who);
    connect(pick, &QPushButton::clicked, this, &TSearchDialog::chooseSpeakers);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *go = buttons->addButton(QStringLiteral("&Search"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("btnSearchDocuments"));
    // Enter in one of the text fields presses this button.
    go->setDefault(true);
    QPushButton *html = buttons->addButton(QStringLiteral("Export &HTML\u2026"), QDialogButtonBox::ActionRole);
    QPushButton *csv = buttons->addButton(QStringLiteral("Export &CSV\u2026"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    auto *coding = new QHBoxLayout;
    QPushButton *codeAll = new QPushButton(QStringLiteral("C&ode All Hits with"), this);
    codeAll->setObjectName(QStringLiteral("btnCodeAllHits"));
    coding->addWidget(codeAll);
    coding->addWidget(codeWith, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(lines, 1);
    layout->addLayout(coding);
    layout->addWidget(buttons);
    connect(go, &QPushButton::clicked, this, [this] { Search(); });
    connect(html, &QPushButton::clicked, this, [this] { exportTo(true); });
    connect(csv, &QPushButton::clicked, this, [this] { exportTo(false); });
    connect(codeAll, &QPushButton::clicked, this, &TSearchDialog::CodeAllHits);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Another choice of documents can bring another list of codes, so both code boxes are filled
    // again.
    connect(scope, &TDocumentScope::Changed, this, &TSearchDialog::fillCodes);
    // Passes the row's number rather than the item, since jump looks the hit up in hits, which is
    // kept in the same order.
    connect(lines, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem *item) { jump(lines->indexOfTopLevelItem(item)); });
    fillCodes();
    resize(760, 480);
}

// Defined here and not in the header, where TFileDialog is only declared: unique_ptr needs the
// whole type to delete it.
TSearchDialog::~TSearchDialog() = default;

// The two boxes number their codes differently: within has an extra first entry for no limit,
// while codeWith lists codes alone because a code must be chosen there.
void TSearchDialog::fillCodes()
{
    scope->Refresh();
    fillCodeBox(within, scope->Codes(), QStringLiteral("the whole text"));
    fillCodeBox(codeWith, scope->Codes(), QString());
}

// Offers the speakers found in the open document, whichever documents the scope has chosen. Names
// already typed are passed along as the current choice, and the field is rewritten only when the
// dialog is accepted.
void TSearchDialog::chooseSpeakers()
{
    const QString text = scope->OpenText();
    TSpeakerTurns turns(host.SpeakerPattern());
    // The turns must be scanned before they are summarized, and both steps take the same text.
    turns.Scan(text);
    QStringList names, notes;
    for (const TSpeakerInfo &s : SummarizeSpeakers(turns, text)) {
        names << s.Name;
        notes << s.Why;
    }
    if (names.isEmpty())
        return tell(problem, QStringLiteral("The open document has no speaker labels; type the speakers' names."));
    // The field is split at commas and trimmed, so "Ann,  Bob" gives the names Ann and Bob, which
    // can then match entries of the list.
    QStringList chosen;
    for (const QString &name : speakers->text().split(u',', Qt::SkipEmptyParts))
        chosen << name.trimmed();
    if (Dialogs().ChooseSpeakers(this, QStringLiteral("Search Documents: Speakers"), names, notes, chosen))
        speakers->setText(chosen.join(QLatin1String(", ")));
}

// Entry 0 of the box is the whole text, so it becomes -1, which searchIn takes as no limit; entry
// 1 becomes code 0.
bool TSearchDialog::Search() { return searchIn(*scope, within->currentIndex() - 1); }

// Sets the boxes to a whole-word search without regard to case, then searches the caller's scope
// and code. This window's own document choice and code box are left as they are and are not used,
// but names in the speakers field still limit the hits.
void TSearchDialog::SearchWord(const QString &word, TDocumentScope *from, int withinCode)
{
    text->setText(word);
    mode->setCurrentIndex(0);
    matchCase->setChecked(false);
    QDialog::show();
    raise();
    searchIn(*from, withinCode);
}

// Does the work for both Search and SearchWord. The scope is refreshed first, so that the problem
// check, the codes and the texts below all come from its present state. A withinCode below 0
// searches the whole text; from 0 on it is an index into the scope's codes.
bool TSearchDialog::searchIn(TDocumentScope &where, int withinCode)
{
    tell(problem, QString());
    where.Refresh();
    // Asks about codes only when the search is limited to one, so a plain text search is not held
    // up by a need it does not have.
    if (const QString p = where.Problem(withinCode >= 0); !p.isEmpty()) {
        tell(problem, p);
        return false;
    }
    TSearchOptions o;
    o.Text = text->text();
    o.Mode = TSearchMode(mode->currentIndex());
    o.IgnoreCase = !matchCase->isChecked();
    // Blank entries are dropped: "Ann, , Bob" gives two speakers. An empty list sets no limit by
    // speaker.
    for (const QString &name : speakers->text().split(u',', Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            o.Speakers << name.trimmed();
    o.SpeakerPattern = host.SpeakerPattern();
    try {
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Search %v/%m"));
        // Remembered beyond this search: CodeAllHits refuses hits that did not come from the open
        // document.
        openDocument = where.Current() == TDocumentScope::OpenDocument;
        if (openDocument) {
            names = {where.OpenPath()};
            const QString coded = where.OpenText();
            const TQueryText doc(coded, where.Codes());
            // A null pointer means the whole text; otherwise the hits are limited to the segments
            // of the one code.
            TSearchHits found = SearchText(doc, o, withinCode >= 0 ? &doc.Segments(withinCode) : nullptr);
            beginHits();
            appendHits(0, std::move(found), coded);
        } else {
            // The hits are shown as the documents are done, in their order: the first
            // at once, later ones a few times a second.
            names = where.Paths();
            // Must come after names is set and before the first document is done, since appendHits
            // takes each path from names by its number.
            beginHits();
            QElapsedTimer shown;
            StreamSearch(o, where.Codes(), names, withinCode, [&](int i, TSearchHits &&found, QString &&coded) {
                appendHits(i, std::move(found), coded);
                busy.Progress(i + 1, names.size());
                // The first hits are shown at once because the timer is not yet valid. After that
                // at least 250 ms must pass: with hits in hand and documents done at 0, 100 and
                // 260 ms, the window is updated for the first and the third.
                if (!hits.empty() && (!shown.isValid() || shown.elapsed() >= 250)) {
                    busy.Show();
                    shown.start();
                }
            });
        }
    } catch (const EPlatformError &e) {
        tell(problem, e.message());
        return false;
    }
    return true;
}

// Clears the array and the tree together, as a row of one stands for an entry of the other. It
// also starts the segments pane anew with a single made-up code, so that the pane can list hits as
// if they were coded segments.
void TSearchDialog::beginHits()
{
    hits.clear();
    lines->clear();
    setWindowTitle(QStringLiteral("Search Documents: 0 hit(s)"));
    // The same hits in the segments pane, with its context, export and jumps.
    hitsTag = TTagInfo();
    // The searched text in quotes serves as the name of the code, which is how the pane labels
    // these rows.
    hitsTag.Name = ToAnsi(QStringLiteral("\"%1\"").arg(text->text()));
    hitsTag.ColorHex = "000000";
    host.BeginSegmentsOf({hitsTag});
}

// Adds one document's hits to the tree, the array and the pane. The document number is an index
// into names. A document without hits adds nothing anywhere, though the caller still counts it in
// the progress.
void TSearchDialog::appendHits(int document, TSearchHits &&found, const QString &coded)
{
    if (found.empty())
        return;
    QList<QTreeWidgetItem *> items;
    TSegmentList rows;
    for (TSearchHit &h : found) {
        auto *item = new QTreeWidgetItem(
            {QFileInfo(names[document]).fileName(), QString::number(h.Line), h.Left, h.Match, h.Right});
        // Aligned on the match: the text before it ends at its column's right edge.
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(3, Qt::AlignHCenter | Qt::AlignVCenter);
        items.append(item);
        // The segment and its text are given the same bounds, as a hit has no tags around it. A
        // hit from 120 to 126 gets start 120 and length 6.
        TSegment s;
        s.Start = s.TextStart = h.CodedStart;
        s.Length = s.TextLength = h.CodedEnd - h.CodedStart;
        s.Line = h.Line;
        s.Column = 1;
        // Numbers start at 1 again for each document, so a number identifies a row only together
        // with its document.
        s.Id = quint32(rows.size() + 1);
        rows.push_back(s);
        // Has to be the last use of h: the tree item and the segment above read it before it is
        // moved away.
        hits.emplace_back(document, std::move(h));
    }
    // Added in one call for the whole document, which spares the tree an update for each hit.
    lines->addTopLevelItems(items);
    setWindowTitle(QStringLiteral("Search Documents: %1 hit(s)").arg(hits.size()));
    std::vector<TDocumentSegments> kept;
    kept.push_back(KeepSegments(names[document], coded, std::move(rows)));
    host.AppendSegmentsOf(std::move(kept));
}

// A row of -1, which the tree gives for an item it does not hold at the top level, is ignored, as
// is a row past the end.
void TSearchDialog::jump(int row)
{
    if (row < 0 || size_t(row) >= hits.size())
        return;
    const auto &[d, h] = hits[size_t(row)];
    // The places are offsets into the coded text, the one with its tags, and ShowPlace takes a
    // start and a length rather than an end.
    RunCommand([&] { host.ShowPlace(names[d], h.CodedStart, h.CodedEnd - h.CodedStart); });
}

// Writes the hits of the last search as they are held in memory; when the file dialog is cancelled
// no file is touched.
void TSearchDialog::exportTo(bool html)
{
    RunCommand([&] {
        if (!askExport(*saveDialog, html ? QStringLiteral("Export Hits as HTML") : QStringLiteral("Export Hits as CSV"),
                       html))
            return;
        WriteWholeFile(saveDialog->FileName,
                       html ? FormatHitsHtml(QStringLiteral("Search: %1").arg(text->text()), names, hits)
                            : FormatHitsCsv(names, hits));
    });
}

// Codes every hit of the last search with the code chosen in codeWith, handing all stretches to
// one command instead of one command per hit.
void TSearchDialog::CodeAllHits()
{
    RunCommand([&] {
        // The hits are offsets into one particular text, so they may be used only while the
        // document that was searched is still the open one. The value call gives an empty path
        // when there are no names, where an index would be out of range.
        if (!openDocument || hits.empty() || names.value(0) != host.State().DocumentPath())
            return tell(problem, QStringLiteral("Search the open document first: its hits are what is coded."));
        // No subtraction here: this box has no leading entry, so its position is the index of the
        // code.
        const int code = codeWith->currentIndex();
        if (code < 0 || code >= scope->Codes().size())
            return;
        std::vector<std::pair<int, int>> stretches;
        stretches.reserve(hits.size());
        for (const auto &[document, hit] : hits)
            stretches.emplace_back(hit.CodedStart, hit.CodedEnd);
        CodeStretchesCommand(host, scope->Codes()[code], stretches);
        // With the hits gone, a second press is refused by the check above instead of coding the
        // same places twice, and no row is left to jump from.
        hits.clear();
        lines->clear();
        tell(problem, QString());
    });
}

// Keeps a reference to the search window, which must therefore outlive this one: picking a word
// opens its lines there.
TWordCountDialog::TWordCountDialog(TCommandHost &host, TSearchDialog &search, QWidget *parent)
    : QDialog(parent), host(host), search(search), scope(new TDocumentScope(host, this)), of(new QComboBox(this)),
      query(new QLineEdit(this)), minLength(new QSpinBox(this)), minCount(new QSpinBox(this)),
      problem(problemLabel(this)), words(new QTreeWidget(this)), saveDialog(exportDialog(this))
{
    setObjectName(QStringLiteral("dlgWordFrequencies"));
    setWindowTitle(QStringLiteral("Word Frequencies"));
    of->setObjectName(QStringLiteral("cmbCountOf"));
    query->setObjectName(QStringLiteral("edtCountQuery"));
    query->setPlaceholderText(QStringLiteral("a code query: only its results are counted"));
    minLength->setObjectName(QStringLiteral("spnMinLength"));
    // A spin box starts at 0 and is moved into its range, so both limits begin at 1 and leave no
    // word out.
    minLength->setRange(1, 50);
    minCount->setObjectName(QStringLiteral("spnMinCount"));
    minCount->setRange(1, 1000000);
    words->setObjectName(QStringLiteral("lstWords"));
    words->setHeaderLabels({QStringLiteral("Word"), QStringLiteral("Count")});
    words->setRootIsDecorated(false);
    words->setUniformRowHeights(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Look in:"), scope);
    form->addRow(QStringLiteral("Co&unt:"), of);
    form->addRow(QStringLiteral("&Query:"), query);
    auto *limits = new QHBoxLayout;
    limits->addWidget(new QLabel(QStringLiteral("Shortest word:"), this));
    limits->addWidget(minLength);
    limits->addWidget(new QLabel(QStringLiteral("Fewest times:"), this));
    limits->addWidget(minCount);
    limits->addStretch();
    form->addRow(QStringLiteral("Limits:"), limits);
    auto *stops = new QHBoxLayout;
    for (const QString &language : StopWordLanguages()) {
        auto *box = new QCheckBox(QStringLiteral("Leave out %1 stop words").arg(language), this);
        box->setObjectName(QStringLiteral("chkStop_") + language);
        box->setChecked(true);
        // Count reads the language back from this property, so the order of the check boxes does
        // not matter.
        box->setProperty("language", language);
        stopLists.append(box);
        stops->addWidget(box);
        auto *edit = new QPushButton(QStringLiteral("Edit\u2026"), this);
        edit->setAccessibleName(QStringLiteral("Edit the %1 stop words").arg(language));
        // The language is copied into the handler, because the loop's reference is gone by the
        // time the button is clicked.
        connect(edit, &QPushButton::clicked, this, [this, language] { editStopWords(language); });
        stops->addWidget(edit);
    }
    stops->addStretch();
    form->addRow(QStringLiteral("Stop words:"), stops);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *go = buttons->addButton(QStringLiteral("C&ount"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("btnCountWords"));
    go->setDefault(true);
    QPushButton *csv = buttons->addButton(QStringLiteral("Export &CSV\u2026"), QDialogButtonBox::ActionRole);
    QPushButton *context = buttons->addButton(QStringLiteral("Show in Conte&xt"), QDialogButtonBox::ActionRole);
    context->setObjectName(QStringLiteral("btnShowInContext"));
    buttons->addButton(QDialogButtonBox::Close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(words, 1);
    layout->addWidget(buttons);
    // Shared by the button and by activating a row. It passes this window's scope and its code
    // index, where -1 stands for every word, so the lines come from the same documents as the
    // count.
    const auto showWord = [this] {
        if (QTreeWidgetItem *item = words->currentItem())
            this->search.SearchWord(item->text(0), scope, of->currentIndex() - 1);
    };
    connect(go, &QPushButton::clicked, this, [this] { Count(); });
    connect(csv, &QPushButton::clicked, this, &TWordCountDialog::exportCsv);
    connect(context, &QPushButton::clicked, this, showWord);
    connect(words, &QTreeWidget::itemActivated, this, showWord);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(scope, &TDocumentScope::Changed, this, &TWordCountDialog::fillCodes);
    fillCodes();
    resize(520, 520);
}

TWordCountDialog::~TWordCountDialog() = default;

void TWordCountDialog::fillCodes()
{
    scope->Refresh();
    fillCodeBox(of, scope->Codes(), QStringLiteral("every word of the text"));
}

// Counts the words of the whole text, of one code's segments or of a query's results, and lists
// them. In the open document a query takes precedence over a code chosen in the box. A count that
// fails leaves the previous words and counts in place, since the list is cleared only after
// success.
bool TWordCountDialog::Count()
{
    tell(problem, QString());
    scope->Refresh();
    const bool openDocument = scope->Current() == TDocumentScope::OpenDocument;
    // Codes are needed both for a chosen code and for a query, which names codes.
    if (const QString p = scope->Problem(of->currentIndex() > 0 || !query->text().trimmed().isEmpty()); !p.isEmpty()) {
        tell(problem, p);
        return false;
    }
    TWordCountOptions o;
    o.MinLength = minLength->value();
    o.MinCount = minCount->value();
    // The lists of all ticked languages are joined into one set, so a word in several lists is
    // simply left out.
    for (QCheckBox *box : stopLists)
        if (box->isChecked())
            o.StopWords.unite(LoadStopWords(box->property("language").toString()));
    try {
        // Parsed inside the try, so that an EPlatformError about the query's wording is told in
        // the window like one from the count itself.
        TQuery q;
        const bool byQuery = !query->text().trimmed().isEmpty();
        if (byQuery)
            q = TQuery::Parse(query->text(), scope->Codes());
        const int code = of->currentIndex() - 1;
        TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Words"));
        if (openDocument) {
            const TQueryText doc(scope->OpenText(), scope->Codes());
            TWordCounter counter(o);
            if (!byQuery && code < 0)
                counter.Add(doc.Text());
            else
                for (const TQueryRange &r : Coverage(byQuery ? q.Evaluate(doc) : doc.Segments(code)))
                    counter.Add(QStringView(doc.Text()).mid(r.Begin, r.End - r.Begin));
            counts = counter.Result();
        } else {
            counts = RunWordCounts(o, scope->Codes(), scope->Paths(), code, byQuery ? &q : nullptr);
        }
    } catch (const EPlatformError &e) {
        tell(problem, e.message());
        return false;
    }
    words->clear();
    QList<QTreeWidgetItem *> items;
    for (const TWordCount &c : counts) {
        // The word must stay in column 0, from which showWord takes the text to search for.
        auto *item = new QTreeWidgetItem({c.Word, QString::number(c.Count)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    words->addTopLevelItems(items);
    setWindowTitle(QStringLiteral("Word Frequencies: %1 word(s)").arg(counts.size()));
    return true;
}

// Exports the result of the last successful count; limits changed since then have no effect until
// Count runs again.
void TWordCountDialog::exportCsv()
{
    RunCommand([&] {
        if (askExport(*saveDialog, QStringLiteral("Export Word Frequencies as CSV"), false))
            WriteWholeFile(saveDialog->FileName, FormatWordCountsCsv(counts));
    });
}

void TWordCountDialog::editStopWords(const QString &language)
{
    RunCommand([&] {
        // The user's own copy, made from the shipped list the first time.
        const QString own = StopWordFile(language);
        // An existing file is left alone, so the user's changes survive the next click on Edit.
        if (!QFileInfo::exists(own)) {
            // Writing a file does not create its folder, so the folder has to be made first.
            QDir().mkpath(QFileInfo(own).absolutePath());
            WriteWholeFile(own, ShippedStopWords(language));
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(own));
    });
}
