#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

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
    return RUN_ALL_TESTS();
}
