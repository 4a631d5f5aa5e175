// Edit Code List at 1 MB: what one keystroke in the pattern field costs (the file's
// line edited, the count's timer started again), against the count itself, which
// runs once after typing pauses. Target: a keystroke within 5 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

#include "Workload.h"
#include "app/CodeListEditor.h"
#include "coding/AutoCode.h"
#include "formats/TextFile.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const Workload w = MakeWorkload(1 << 20);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("codes.ini"));
    WriteWholeFile(path, w.codeList);
    TCodeListEditor editor(path, [&] { return w.text; });
    editor.SetCountDelay(1 << 30); // the count never runs inside the keystrokes timed
    auto *pattern = editor.findChild<QLineEdit *>(QStringLiteral("regExpr"));
    const QString typed = QStringLiteral("\\b(mother|father|teacher)\\b");
    pattern->clear();
    QElapsedTimer clock;
    clock.start();
    for (QChar c : typed) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(pattern, &press);
    }
    const double perKey = double(clock.nsecsElapsed()) / 1e6 / double(typed.size());
    clock.restart();
    const int matches = CountMatches(typed, false, w.text);
    const double count = double(clock.nsecsElapsed()) / 1e6;
    std::printf("text %lld chars, %lld keystrokes: %.3f ms a keystroke (target 5 ms); the count (%d matches) "
                "%.1f ms, once after the pause; keystroke / count %.4f\n",
                static_cast<long long>(w.text.size()), static_cast<long long>(typed.size()), perKey, matches, count,
                perKey / count);
    return perKey <= 5.0 ? 0 : 1;
}
