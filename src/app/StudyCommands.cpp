#include "app/StudyCommands.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <future>
#include <memory>

#include "app/AdjudicationDialog.h"
#include "app/AgreementDialog.h"
#include "app/BusyWindow.h"
#include "app/Dialogs.h"
#include "editor/DocumentFiles.h"
#include "app/Reports.h"
#include "app/CommandHost.h"
#include "app/SegmentsPane.h"
#include "app/WindowState.h"
#include "codelist/TagInfo.h"
#include "formats/DocumentText.h"
#include "formats/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "formats/TextFile.h"
#include "stats/Charts.h"
#include "stats/Report.h"
#include "study/Agreement.h"
#include "study/Attributes.h"
#include "study/Study.h"
#include "study/StudyFile.h"
#include "study/StudyCharts.h"
#include "study/StudyReport.h"

namespace {

// The two dialogs of the study commands; each keeps its folder between uses.
struct StudyDialogs {
    StudyDialogs(TCommandHost &host)
        : host(host), documents(&host.Window(), TFileDialog::Open), codeList(&host.Window(), TFileDialog::Open),
          attributes(&host.Window(), TFileDialog::Open)
    {
        attributes.Title = QStringLiteral("Attributes table: the documents' file names, then their attributes");
        attributes.Filter = QStringLiteral("Tables (*.csv;*.txt)|*.csv;*.txt|All files (*)|*");
        attributes.InitialDir = StartDir();
        documents.MultiSelect = true;
        documents.Filter = DocumentFilter;
        documents.InitialDir = StartDir();
        codeList.Filter = CodeListFilter;
        codeList.InitialDir = StartDir();
    }
    TCommandHost &host;
    TFileDialog documents;
    TFileDialog codeList;
    TFileDialog attributes;
    int threshold = DefaultSegmentThreshold;
    std::shared_ptr<const TCoderAgreement> lastAgreement; // the last Coder Agreement's, to adjudicate

    // The open study's, when the user takes them (fromStudy); else the documents,
    // then the code list; false when the user cancels.
    bool Choose(const QString &what, QStringList &paths, TTagArray &codes)
    {
        documents.Title = what;
        codeList.Title = QStringLiteral("Code list");
        fromStudy = nullptr;
        if (const TStudyFile *study = host.OpenStudy(); study && !study->Documents.isEmpty()) {
            switch (Confirm(&host.Window(), QStringLiteral("Use the study's %1 documents and its code list?\n"
                                                           "No: choose documents and a code list.")
                                                .arg(study->Documents.size()))) {
            case TAnswer::Closed:
                return false;
            case TAnswer::Yes:
                return chooseStudy(*study, paths, codes);
            case TAnswer::No:
                // The dialogs start in the study's folder the first time.
                if (documents.InitialDir == StartDir())
                    documents.InitialDir = study->Folder();
                if (codeList.InitialDir == StartDir())
                    codeList.InitialDir = study->Folder();
                break;
            }
        }
        // The first time without a study, where the open document and the loaded
        // code list are: the transcripts of a piece of work lie together.
        if (const QString open = FolderPart(host.State().DocumentPath()); !open.isEmpty() && documents.InitialDir == StartDir())
            documents.InitialDir = open;
        if (TagIniFile && codeList.InitialDir == StartDir())
            if (const QString list = FolderPart(TagIniFile->FileName()); !list.isEmpty())
                codeList.InitialDir = list;
        if (!documents.Execute())
            return false;
        paths = documents.FileNames;
        // From now on each starts in the folder of the file chosen last, also when a
        // whole path was typed.
        documents.InitialDir = FolderPart(documents.FileName);
        if (!codeList.Execute())
            return false;
        codeList.InitialDir = FolderPart(codeList.FileName);
        TIniFile ini(codeList.FileName);
        ReadTagList(ini, codes);
        return true;
    }
    // The study's documents and its code list (asked for when it has none).
    bool chooseStudy(const TStudyFile &study, QStringList &paths, TTagArray &codes)
    {
        QString list = study.Absolute(study.CodeList);
        if (list.isEmpty() || !QFileInfo(list).isFile()) {
            codeList.InitialDir = study.Folder();
            if (!codeList.Execute())
                return false;
            list = codeList.FileName;
        }
        paths = study.DocumentPaths();
        TIniFile ini(list);
        ReadTagList(ini, codes);
        fromStudy = &study;
        return true;
    }
    const TStudyFile *fromStudy = nullptr; // the study Choose took its files from
    // The same, for a list that must hold codes to count (else the user is told).
    bool ChooseCounted(const QString &what, QStringList &paths, TTagArray &codes)
    {
        if (!Choose(what, paths, codes))
            return false;
        if (!CountedCodes(codes).isEmpty())
            return true;
        ShowMessage(QStringLiteral("The code list holds no codes to count."));
        return false;
    }
};

// Counts with the busy window up, then writes name.htm from name.tpl and name.csv,
// tells the time used and opens the HTML report; a table that cannot be written is
// told after that.
template <typename Work, typename Html, typename Csv>
void runStudy(TCommandHost &host, const QString &name, const QString &what, Work work, Html html, Csv csv)
{
    const QString tpl = FixedFile(name + QStringLiteral(".tpl"));
    if (!QFileInfo::exists(tpl))
        throw EFileError(QStringLiteral("The report template \"%1\" does not exist").arg(tpl));
    QElapsedTimer clock;
    clock.start();
    TBusyWindow busy(&host.Window(), host.Progress(), what);
    const auto result = work();
    // The table is made and written meanwhile on another core; a fault there is told
    // after the report, as before.
    const QString htm = OutputFile(name + QStringLiteral(".htm"));
    const QString csvPath = OutputFile(name + QStringLiteral(".csv"));
    std::future<void> table = std::async(std::launch::async, [&] { WriteWholeFile(csvPath, csv(result)); });
    try {
        html(result, tpl, htm);
    } catch (...) {
        table.wait(); // it reads the result
        throw;
    }
    FinishReport(busy, clock, htm, [&] { table.get(); });
}

// The segments pane over documents (read here, in the busy window), with only the
// segments of filter (indexes into codes).
QList<TSegmentDocument> readDocuments(TCommandHost &host, const QStringList &paths)
{
    QList<TSegmentDocument> documents;
    TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Segments"));
    for (const QString &path : paths) {
        busy.Progress(documents.size(), paths.size());
        documents.append({path, ReadDocumentText(path)});
    }
    return documents;
}

void showStudySegments(TCommandHost &host, const QStringList &paths, const TTagArray &codes, const QList<int> &filter)
{
    host.ShowSegmentsOf(readDocuments(host, paths), codes);
    host.FilterSegments(filter, false);
}

// A study chart's bar or cell: the segments behind it, of one document or all.
void showStudyCharts(TCommandHost &host, const QList<TChart> &charts, const TTagArray &codes, const QStringList &paths)
{
    const QList<int> at = CountedIndexes(codes);
    host.ShowCharts(charts, [&host, codes, paths, at](const QString &chart, int row, int column) {
        if (chart == QLatin1String("documents"))
            showStudySegments(host, {paths.value(row)}, codes, {at.value(column)});
        else if (chart == QLatin1String("cooccurrence"))
            showStudySegments(host, paths, codes, {at.value(row), at.value(column)});
        else
            showStudySegments(host, paths, codes, {at.value(row)});
    });
}

// withAttributes: after the code list an attributes table is asked for too.
void studyStatistics(TCommandHost &host, StudyDialogs &dialogs, bool withAttributes)
{
    QStringList paths;
    TTagArray codes;
    if (!dialogs.ChooseCounted(QStringLiteral("Statistics over documents: the documents"), paths, codes))
        return;
    TAttributeTable table;
    // A study's own attributes, when it has some; else a table, as without a study.
    const TStudyFile *study = dialogs.fromStudy && !dialogs.fromStudy->Attributes.isEmpty() ? dialogs.fromStudy : nullptr;
    if (withAttributes && !study) {
        if (!dialogs.attributes.Execute())
            return;
        dialogs.attributes.InitialDir = FolderPart(dialogs.attributes.FileName);
        table = ReadAttributeTable(dialogs.attributes.FileName);
    }
    QProgressBar *bar = host.Progress();
    const auto work = [&] {
        bar->setRange(0, int(paths.size()));
        bar->setValue(0);
        QElapsedTimer painted;
        painted.start();
        TStudy counted = CountStudy(codes, paths, [bar, &painted](int done, int total) {
            bar->setValue(done);
            // No events run meanwhile: the bar paints itself, a few times a second,
            // so that painting takes no core from the count.
            if (painted.elapsed() >= 50 || done == total) {
                bar->repaint();
                painted.restart();
            }
        });
        if (withAttributes && study) {
            AttachStudyAttributes(counted, *study);
            AttachSpeakerAttributes(counted, *study, codes, host.SpeakerPattern());
        }
        else if (withAttributes)
            AttachAttributes(counted, table);
        return counted;
    };
    // Beside the report: each chart as a file, and the pages of segments its cells lead to.
    const auto html = [&](const TStudy &study, const QString &tpl, const QString &htm) {
        showStudyCharts(host, WriteStudyFiles(study, codes, tpl, htm), codes, paths);
    };
    runStudy(host, QStringLiteral("study"), QStringLiteral("Statistics %v/%m"), work, html, FormatStudyCsv);
}

// The question before Coder Agreement, with the speakers of the first version
// (its text without tags), the likely ones ticked.
TAgreementQuestion agreementQuestion(TCommandHost &host, const QString &first, const TTagArray &codes, int threshold)
{
    TAgreementQuestion question;
    question.Threshold = threshold;
    const QString text = UncodeText(ReadDocumentTexts({first}).value(0), codes).Text;
    TSpeakerTurns turns(host.SpeakerPattern());
    turns.Scan(text);
    for (const TSpeakerInfo &s : SummarizeSpeakers(turns, text)) {
        question.Speakers << s.Name;
        question.Notes << s.Why;
        if (!s.Unlikely)
            question.Chosen << s.Name;
    }
    return question;
}

void coderAgreement(TCommandHost &host, StudyDialogs &dialogs)
{
    QStringList paths;
    TTagArray codes;
    if (!dialogs.Choose(QStringLiteral("Coder agreement: two or more coded versions of one document"), paths, codes))
        return;
    if (paths.size() < 2 || paths.removeDuplicates() > 0)
        return ShowMessage(
            QStringLiteral("Choose two coded versions of the same document (%1 chosen).").arg(dialogs.documents.FileNames.size()));
    if (CountedCodes(codes).isEmpty())
        return ShowMessage(QStringLiteral("The code list holds no codes to compare."));
    TAgreementQuestion question = agreementQuestion(host, paths[0], codes, dialogs.threshold);
    if (!AskAgreement(&host.Window(), question))
        return;
    dialogs.threshold = question.Threshold;
    if (question.OnlySpeakers && question.Chosen.isEmpty())
        return ShowMessage(QStringLiteral("Tick at least one speaker whose turns are compared."));
    const TSpeakerChoice speakers{host.SpeakerPattern(), question.Chosen};
    const auto work = [&] {
        const QStringList texts = ReadDocumentTexts(paths);
        dialogs.lastAgreement = std::make_shared<const TCoderAgreement>(CompareVersions(
            codes, paths, texts, dialogs.threshold, 0, question.OnlySpeakers ? &speakers : nullptr));
        return dialogs.lastAgreement;
    };
    const auto html = [&host](const std::shared_ptr<const TCoderAgreement> &a, const QString &tpl, const QString &htm) {
        // A bar is a code: its segments in every version.
        host.ShowCharts(WriteAgreementFiles(*a, tpl, htm), [&host, a](const QString &, int row, int) {
            QList<TSegmentDocument> versions;
            for (int i = 0; i < a->Texts.size(); ++i)
                versions.append({a->All.Versions.value(i), a->Texts[i]});
            host.ShowSegmentsOf(versions, a->Codes);
            host.FilterSegments({row}, false);
        });
    };
    const auto csv = [](const std::shared_ptr<const TCoderAgreement> &a) { return FormatAgreementCsv(*a); };
    runStudy(host, QStringLiteral("agreement"), QStringLiteral("Agreement"), work, html, csv);
}

void adjudicate(TCommandHost &host, StudyDialogs &dialogs)
{
    if (!dialogs.lastAgreement)
        return ShowMessage(QStringLiteral("Run Coder Agreement first: its differences are what is adjudicated."));
    if (dialogs.lastAgreement->All.Differences.isEmpty())
        return ShowMessage(QStringLiteral("The versions compared last do not differ: there is nothing to adjudicate."));
    TAdjudicationDialog dialog(&host.Window(), *dialogs.lastAgreement);
    dialog.exec();
}

} // namespace

// Every coded segment of several documents in the segments pane; a row opens its
// document at the segment.
void segmentsOverDocuments(TCommandHost &host, StudyDialogs &dialogs)
{
    QStringList paths;
    TTagArray codes;
    if (!dialogs.ChooseCounted(QStringLiteral("Segments over documents: the documents"), paths, codes))
        return;
    // The documents are read on every core and their rows shown as they come; only
    // what the rows show is kept, not the documents' texts.
    TBusyWindow busy(&host.Window(), host.Progress(), QStringLiteral("Segments"));
    host.BeginSegmentsOf(codes);
    qsizetype done = 0;
    QElapsedTimer shown;
    KeepSegmentsOf(paths, codes, [&](std::vector<TDocumentSegments> &&documents) {
        done += qsizetype(documents.size());
        host.AppendSegmentsOf(std::move(documents));
        busy.Progress(done, paths.size());
        // The first rows are painted at once, later ones a few times a second.
        if (!shown.isValid() || shown.elapsed() >= 250) {
            busy.Show();
            shown.start();
        }
    });
}

void AddStudyCommands(TCommandHost &host, QMenu &menu)
{
    auto dialogs = std::make_shared<StudyDialogs>(host);
    QAction *stats = menu.addAction(QStringLiteral("Statistics over Documents\u2026"));
    stats->setObjectName(QStringLiteral("actStudyStatistics"));
    stats->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    QObject::connect(stats, &QAction::triggered, &host.Window(),
                     [&host, dialogs] { RunCommand([&] { studyStatistics(host, *dialogs, false); }); });
    QAction *byAttribute = menu.addAction(QStringLiteral("Statistics over Documents by Attribute\u2026"));
    byAttribute->setObjectName(QStringLiteral("actStudyAttributes"));
    byAttribute->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    QObject::connect(byAttribute, &QAction::triggered, &host.Window(),
                     [&host, dialogs] { RunCommand([&] { studyStatistics(host, *dialogs, true); }); });
    QAction *agree = menu.addAction(QStringLiteral("Coder Agreement\u2026"));
    agree->setObjectName(QStringLiteral("actCoderAgreement"));
    agree->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G));
    QObject::connect(agree, &QAction::triggered, &host.Window(),
                     [&host, dialogs] { RunCommand([&] { coderAgreement(host, *dialogs); }); });
    QAction *adjudication = menu.addAction(QStringLiteral("Adjudicate Differences\u2026"));
    adjudication->setObjectName(QStringLiteral("actAdjudicate"));
    adjudication->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    QObject::connect(adjudication, &QAction::triggered, &host.Window(),
                     [&host, dialogs] { RunCommand([&] { adjudicate(host, *dialogs); }); });
    QAction *segments = menu.addAction(QStringLiteral("Segments over Documents…"));
    segments->setObjectName(QStringLiteral("actStudySegments"));
    segments->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    QObject::connect(segments, &QAction::triggered, &host.Window(),
                     [&host, dialogs] { RunCommand([&] { segmentsOverDocuments(host, *dialogs); }); });
}
