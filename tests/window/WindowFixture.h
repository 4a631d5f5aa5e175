#pragma once
// The real main window on an X display: real file dialogs answered by typing into
// them, real scrolling and painting. The fixed files live in a scratch folder.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "Child.h"
#include "TestSupport.h"
#include "app/Unit1.h"

class QFileDialog;

// Takes the place of the system's viewer.
class Opened : public QObject {
    Q_OBJECT
public:
    Opened();
    ~Opened() override;
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// What the user does in the next file dialog: types name into its file name box,
// picks type (0-based entry of its type list, -1 leaves it) and presses the button;
// an empty name cancels.
struct DialogInput {
    QString name;
    int type = -1;
    // Take the name with Return while the list of completions is open, instead of
    // clicking the button.
    bool pressReturn = false;
};

// What the dialog offered.
struct DialogSeen {
    bool shown = false;
    QStringList types;    // the entries of its type list
    QString chosenType;   // the entry shown when the button was pressed
    QString directory;
    QString title;
    QString offered; // the name in its name box when it came up
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs command while the user answers the file dialog it opens.
    DialogSeen throughDialog(const std::function<void()> &command, const DialogInput &input);
    // The same for a command that opens several file dialogs one after another: the
    // user answers each with the next input (none left: cancels). Message boxes shown
    // meanwhile are closed with OK; their texts go to messages.
    QList<DialogSeen> throughDialogs(const std::function<void()> &command, const QList<DialogInput> &inputs,
                                     QStringList *messages = nullptr);

    // The sample interview repeated copies times, as a UTF-8 file in the scratch folder.
    QString longDocument(int copies, const QString &name = QStringLiteral("long.txt"));
    QString sampleCodeList();
    // Wheel notches over the editor (positive: down).
    void wheel(int notches);
    // The editor's view as painted now.
    QImage paintedText();

    TRichEdit *editor() const { return &form->Editor(); }

    ScratchDir dir;
    std::unique_ptr<TForm1> form;
    // While dialogs are answered, a box with Yes and No whose text this holds is
    // answered Yes; any other is closed.
    std::function<bool(const QString &text)> sayYes;
};

class TChartsPane;
// A click on the middle of the chart's bar or cell of row and column, as the
// charts pane shows it.
void ClickChartArea(TChartsPane &pane, int row, int column);

// Leading bytes of a file.
QByteArray FileStart(const QString &path, int n);
