#pragma once
// Study > Search Documents: a word, a phrase or a pattern over the open document,
// chosen documents or a study, as keyword-in-context lines aligned on the match
// (also in the segments pane); a line jumps to its place. Code All Hits codes
// every hit of the open document in one undo step.
//
// Study > Word Frequencies: the words of the same choice of documents (or of a
// code's segments, or a query's results) with their counts; a word opens its
// lines in context.
#include <QDialog>

#include "query/Run.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class TCommandHost;
class TDocumentScope;
class TFileDialog;

class TSearchDialog : public QDialog {
    Q_OBJECT
public:
    TSearchDialog(TCommandHost &host, QWidget *parent);
    ~TSearchDialog() override;

    // Searches as the boxes say; false when it cannot (told here).
    bool Search();
    // Searches for a word over the given choice (from Word Frequencies).
    void SearchWord(const QString &word, TDocumentScope *from, int withinCode);
    void CodeAllHits();

private:
    void fillCodes();
    // The hits shown here and in the segments pane: none at first, then those of
    // each document as it is done.
    void beginHits();
    void appendHits(int document, TSearchHits &&found, const QString &coded);
    void jump(int row);
    void exportTo(bool html);
    bool searchIn(TDocumentScope &where, int withinCode);
    void chooseSpeakers();

    TCommandHost &host;
    TDocumentScope *scope;
    QLineEdit *text;
    QComboBox *mode;
    QCheckBox *matchCase;
    QComboBox *within;
    QLineEdit *speakers; // names, comma-separated; empty: every speaker
    QComboBox *codeWith;
    QLabel *problem;
    QTreeWidget *lines;
    std::unique_ptr<TFileDialog> saveDialog;
    TSearchResult hits;
    TTagInfo hitsTag; // what the pane calls the hits
    QStringList names;
    bool openDocument = false;
};

class TWordCountDialog : public QDialog {
    Q_OBJECT
public:
    TWordCountDialog(TCommandHost &host, TSearchDialog &search, QWidget *parent);
    ~TWordCountDialog() override;

    bool Count();

private:
    void fillCodes();
    void exportCsv();
    void editStopWords(const QString &language);

    TCommandHost &host;
    TSearchDialog &search;
    TDocumentScope *scope;
    QComboBox *of;
    QLineEdit *query;
    QSpinBox *minLength, *minCount;
    QList<QCheckBox *> stopLists;
    QLabel *problem;
    QTreeWidget *words;
    std::unique_ptr<TFileDialog> saveDialog;
    TWordCounts counts;
};
