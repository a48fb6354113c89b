#pragma once
// The headers that nearly every translation unit of the window and of its
// test programs reads, compiled once per build: ramulet_app precompiles
// them and every test program that links it reuses that (tests/CMakeLists.txt),
// since parsing Qt's widget headers is most of such a unit's compile time.
// <QTest> stays out: what its macros expand to (QTEST_MAIN's application
// type, the test's own source folder) depends on each test program's
// definitions, which ramulet_app does not have.

#include <QAction>
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
