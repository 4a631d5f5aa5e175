#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "app/CancelOffer.h"
#include "app/Unit1.h"

// The real window on Qt's xcb platform: tests/window/xvfb-run.sh gives each run an
// X display of its own.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    // The program's settings (recent files) go to a folder of the tests' own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // The window remembers its layout in the user's settings: each run keeps its own.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    // Backups come when a test takes them, and a slow run shows no Cancel box
    // that the test did not ask for.
    TForm1::SetBackupInterval(24 * 3600 * 1000);
    TCancelOffer::SetDelay(24 * 3600 * 1000);
    return RUN_ALL_TESTS();
}
