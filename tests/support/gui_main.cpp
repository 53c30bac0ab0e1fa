// Main of the suites that need an application object: offscreen, never a real window.
#include "qt/QtPeers.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    UseQtWidgets();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
