#include "support/test_environment.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

// Model suites run under a QGuiApplication: images, fonts and painting need one, widgets never.
int main(int argc, char** argv)
{
    zavod::test::prepareProcessEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return zavod::test::runAllTests();
}
