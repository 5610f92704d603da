/*
 * Runs the suites under a QApplication, which widgets need, after preparing the environment.
 */
#include "support/test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zavod::test::prepareProcessEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return zavod::test::runAllTests();
}
