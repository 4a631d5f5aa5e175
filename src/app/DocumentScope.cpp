/*
 * Turns the user's choice of where to look into a list of paths and a set of codes. choose() runs
 * the file dialogs and keeps the outcome in paths or study, and fillValues() follows the attribute
 * box; both finish with Refresh() and then emit Changed. Refresh() takes codes from the window's
 * code list or, without one, from ownCodes, which choose() reads from a file. Paths() is worked
 * out from the boxes at each call, while codes stays as the last Refresh() left it.
 */
#include "app/DocumentScope.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>

#include "app/CommandHost.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "app/WindowState.h"
#include "formats/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "editor/RichEdit.h"
#include "query/Run.h"
#include "study/Study.h"

TDocumentScope::TDocumentScope(TCommandHost &host, QWidget *parent)
    : QWidget(parent), host(host), kind(new QComboBox(this)), attribute(new QComboBox(this)),
      value(new QComboBox(this)), chosen(new QLabel(this)),
      files(std::make_unique<TFileDialog>(this, TFileDialog::Open)),
      studies(std::make_unique<TFileDialog>(this, TFileDialog::Open)),
      codeLists(std::make_unique<TFileDialog>(this, TFileDialog::Open))
{
    kind->setObjectName(QStringLiteral("cmbScope"));
    attribute->setObjectName(QStringLiteral("cmbAttribute"));
    value->setObjectName(QStringLiteral("cmbValue"));
    chosen->setObjectName(QStringLiteral("lblScope"));
    // The entries stand in the order of the enum Kind, because Current() casts the index straight
    // to it.
    kind->addItems({QStringLiteral("The open document"), QStringLiteral("Documents\u2026"), QStringLiteral("Study\u2026")});
    kind->setAccessibleName(QStringLiteral("Look in"));
    // A label's key (Alt+L, "Look in:") reaches the choice: a label gives the focus
    // only to a buddy that takes it.
    setFocusPolicy(kind->focusPolicy());
    setFocusProxy(kind);
    attribute->setAccessibleName(QStringLiteral("Attribute"));
    value->setAccessibleName(QStringLiteral("Value"));
    // Each kind of file has a dialog of its own, so that choose() can keep the last used folder of
    // each in its InitialDir.
    files->MultiSelect = true;
    files->Filter = DocumentFilter;
    files->Title = QStringLiteral("The documents");
    files->InitialDir = StartDir();
    studies->Filter = StudyFilter;
    studies->Title = QStringLiteral("Study");
    studies->InitialDir = StartDir();
    codeLists->Filter = CodeListFilter;
    codeLists->Title = QStringLiteral("Code list");
    codeLists->InitialDir = StartDir();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(kind);
    row->addWidget(attribute);
    row->addWidget(value);
    row->addWidget(chosen, 1);
    // activated comes only from the user, and also when the shown entry is picked again:
    // "Documents…" can be chosen twice in a row to pick other files, and the setCurrentIndex calls
    // in choose() do not start it anew.
    connect(kind, &QComboBox::activated, this, &TDocumentScope::choose);
    connect(attribute, &QComboBox::currentIndexChanged, this, &TDocumentScope::fillValues);
    connect(value, &QComboBox::currentIndexChanged, this, &TDocumentScope::Changed);
    Refresh();
}

// Defined here, where TFileDialog is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
TDocumentScope::~TDocumentScope() = default;

TDocumentScope::Kind TDocumentScope::Current() const { return Kind(kind->currentIndex()); }

void TDocumentScope::Refresh()
{
    // The loaded code list comes first: it is the one the researcher sees.
    codes = host.State().HasCodeList() ? CountedCodes(Tags) : ownCodes;
    const bool inStudy = Current() == Study;
    attribute->setVisible(inStudy && !study.Attributes.isEmpty());
    value->setVisible(inStudy && !study.Attributes.isEmpty());
    if (Current() == OpenDocument)
        chosen->setText(QFileInfo(host.State().DocumentPath()).fileName());
    else
        chosen->setText(QStringLiteral("%1 document(s)").arg(Paths().size()));
}

void TDocumentScope::choose(int k)
{
    RunCommand([&] {
        if (k == Documents) {
            if (!files->Execute()) {
                // A cancelled dialog falls back to the open document even when files were chosen
                // earlier; paths keeps them, but Paths() does not return them in this state.
                kind->setCurrentIndex(OpenDocument);
            } else {
                files->InitialDir = FolderPart(files->FileName);
                paths = files->FileNames;
                // Asked only when the window has no code list. Cancelling this second dialog keeps
                // the documents just chosen and leaves ownCodes as it was.
                if (!host.State().HasCodeList() && codeLists->Execute()) {
                    codeLists->InitialDir = FolderPart(codeLists->FileName);
                    TIniFile ini(codeLists->FileName);
                    TTagArray list;
                    ReadTagList(ini, list);
                    ownCodes = CountedCodes(list);
                }
            }
        } else if (k == Study) {
            if (!studies->Execute()) {
                kind->setCurrentIndex(OpenDocument);
            } else {
                studies->InitialDir = FolderPart(studies->FileName);
                study = ReadStudy(studies->FileName);
                // Cleared first, so that a study naming no code list does not go on with the codes
                // of an earlier choice.
                ownCodes.clear();
                if (!study.CodeList.isEmpty()) {
                    TIniFile ini(study.Absolute(study.CodeList));
                    TTagArray list;
                    ReadTagList(ini, list);
                    ownCodes = CountedCodes(list);
                }
                // clear() and addItem() move the current index, which would run fillValues() on a
                // half-filled box; it is called once below instead. The extra first entry shifts
                // the attributes by one: index 0 is every document, index 1 is Attributes[0].
                attribute->blockSignals(true);
                attribute->clear();
                attribute->addItem(QStringLiteral("Every document"));
                for (const TStudyAttribute &a : study.Attributes)
                    attribute->addItem(a.Name);
                attribute->blockSignals(false);
                fillValues();
            }
        }
    });
    Refresh();
    emit Changed();
}

void TDocumentScope::fillValues()
{
    value->blockSignals(true);
    value->clear();
    // Index 0, or -1 in a box not yet filled, makes a negative: the value box is then left empty
    // and disabled.
    const int a = attribute->currentIndex() - 1;
    if (a >= 0 && a < study.Attributes.size()) {
        // The values the study declares come first, then those found only in its documents, in
        // order of appearance. With A and B declared and documents holding B, C and nothing, the
        // box offers A, B, C.
        QStringList values = study.Attributes[a].Values;
        for (const TStudyDocument &d : study.Documents) {
            const QString v = d.Value(study.Attributes[a].Name);
            if (!v.isEmpty() && !values.contains(v))
                values.append(v);
        }
        value->addItems(values);
    }
    value->setEnabled(a >= 0);
    value->blockSignals(false);
    Refresh();
    emit Changed();
}

QStringList TDocumentScope::Paths() const
{
    switch (Current()) {
    case Documents: return paths;
    case Study: {
        const int a = attribute->currentIndex() - 1;
        // Without an attribute the empty name and value ask for the study's documents unfiltered.
        if (a < 0 || a >= study.Attributes.size())
            return DocumentsWith(study, QString(), QString());
        return DocumentsWith(study, study.Attributes[a].Name, value->currentText());
    }
    case OpenDocument: break;
    }
    return {};
}

QString TDocumentScope::OpenPath() const { return host.State().DocumentPath(); }
QString TDocumentScope::OpenText() const { return host.Editor().Text(); }

QString TDocumentScope::Problem(bool needCodes) const
{
    // The first check that fails gives the message. This one sees codes as of the last Refresh(),
    // so a code list loaded since then counts only after another.
    if (needCodes && codes.isEmpty())
        return QStringLiteral("Load a code list first: its codes are what is asked about.");
    if (Current() == OpenDocument && OpenPath().isEmpty())
        return QStringLiteral("Open a document first, or choose documents or a study.");
    if (Current() != OpenDocument && Paths().isEmpty())
        return QStringLiteral("No documents are chosen.");
    return QString();
}
