#pragma once
// Drives the real main window headless: file dialogs and message boxes answer from
// a script, the fixed files live in a scratch folder.
#include <QColor>
#include <QList>
#include <QTextCharFormat>
#include <QUrl>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

#include "Child.h"
#include "TestSupport.h"
#include "app/Dialogs.h"
#include "app/Unit1.h"

class TRichEdit;

// Format, colour and size of the character at a CR LF index.
QTextCharFormat formatAt(TRichEdit *e, int index);
QColor colorAt(TRichEdit *e, int index);
double sizeAt(TRichEdit *e, int index);

// Stands in for the system's viewer while it lives.
class Viewer : public QObject {
    Q_OBJECT
public:
    // messages: when given, how many had been shown is noted at each opening.
    explicit Viewer(const QStringList *messages = nullptr);
    ~Viewer() override;
    QList<QUrl> opened;
    QList<qsizetype> messagesWhenOpened;
public slots:
    void open(const QUrl &url)
    {
        opened << url;
        if (messages)
            messagesWhenOpened << messages->size();
    }

private:
    const QStringList *messages;
};

struct FileAnswer {
    QString path;     // empty: the user cancels
    int filterIndex = 1;
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queue what the next file dialogs answer.
    void answer(const QString &path, int filterIndex = 1) { files.push_back({path, filterIndex}); }
    void answerCancel() { files.push_back({QString(), 1}); }
    // Open File / Code List with a chosen file.
    void open(const QString &path);
    void loadCodes(const QString &iniText);
    void loadCodesFile(const QString &path);
    // A click on the coding panel's button of code n.
    void clickCode(int n);
    // One tick of the backup timer, waiting for the write it starts.
    void backupTick();
    QString writeFile(const QString &name, const QByteArray &bytes);
    // From now on the file dialogs take the next of choices, several files at once
    // (an empty one cancels); with none left, they answer as answer() queued.
    void chooseSeveral();

    ScratchDir dir;
    std::unique_ptr<TForm1> form;
    std::deque<FileAnswer> files;
    std::deque<QStringList> choices;
    QList<TFileDialog> shownDialogs; // what the dialogs were set up with
    QStringList messages;            // plain messages and error reports, in order
    std::deque<TAnswer> confirms;
    QStringList confirmTexts;
    TDialogScript script;
};
