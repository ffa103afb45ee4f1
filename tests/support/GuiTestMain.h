#pragma once

#include "app/Application.h"

#include <QApplication>
#include <QtTest>

// A test main for screens: the application set up as the program sets it up (right to left,
// Persian Qt texts, the font map).
#define VELMAR_GUI_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        velmar::setUpPersianApplication(app);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
