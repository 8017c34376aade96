# quorlin_precompiled_headers(<target> <set>)
# Compiles <target>'s sources after a precompiled copy of the Qt, standard library and GoogleTest
# headers most of our sources include (the lists below): a batch of sources otherwise spends
# seconds parsing them first. One target per set (quorlin_pch_<set>) makes the copy and every user
# shares it, so a user must be compiled with the same options and with at least its definitions
# (GCC ignores the copy otherwise, and -Winvalid-pch warns).
# Off by default: with g++ 12 a batch spends about as much loading a copy of 150-220 MB (mostly
# system time) as it saves in parsing. Five batches (library, views and test ones) took 171
# CPU-seconds without it against 186 with it, and every empty moc file paid a load of several
# seconds. With QUORLIN_PRECOMPILED_HEADERS=OFF nothing is precompiled here (the header checks'
# small anchors, QuorlinHeaderCheck.cmake, still are: they halve each check's time).
include_guard(GLOBAL)

option(QUORLIN_PRECOMPILED_HEADERS "Compile sources after precompiled common headers" OFF)

set(QUORLIN_PCH_CORE
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QFuture> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QThreadPool> <QUrl> <QUuid> <QVariant>
  <algorithm> <array> <atomic> <chrono> <cmath> <functional> <limits> <memory> <mutex> <optional>
  <utility> <vector>)
set(QUORLIN_PCH_WIDGETS ${QUORLIN_PCH_CORE}
  <QAbstractButton> <QApplication> <QColor> <QEvent> <QFont> <QFontMetricsF> <QGuiApplication>
  <QHBoxLayout> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QMessageBox> <QMimeData> <QMouseEvent>
  <QPainter> <QPainterPath> <QPushButton> <QScrollArea> <QScrollBar> <QTextDocument> <QTimer>
  <QVBoxLayout> <QWidget>)
# QtTest's headers stay out: they read QT_TESTCASE_BUILDDIR, which differs from folder to folder.
set(QUORLIN_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# Each set: its headers and the targets whose definitions and options its users all have.
set(QUORLIN_PCH_SET_core ${QUORLIN_PCH_CORE})
set(QUORLIN_PCH_LINK_core Qt6::Core)
set(QUORLIN_PCH_SET_widgets ${QUORLIN_PCH_WIDGETS})
set(QUORLIN_PCH_LINK_widgets Qt6::Widgets)
set(QUORLIN_PCH_SET_tests ${QUORLIN_PCH_CORE} ${QUORLIN_PCH_GTEST})
set(QUORLIN_PCH_LINK_tests Qt6::Core GTest::gtest GTest::gmock)
set(QUORLIN_PCH_SET_tests_widgets ${QUORLIN_PCH_WIDGETS} ${QUORLIN_PCH_GTEST})
set(QUORLIN_PCH_LINK_tests_widgets Qt6::Widgets GTest::gtest GTest::gmock)

function(quorlin_precompiled_headers target set)
  if(NOT QUORLIN_PRECOMPILED_HEADERS)
    return()
  endif()
  if(NOT DEFINED QUORLIN_PCH_SET_${set})
    message(FATAL_ERROR "quorlin_precompiled_headers(${target}): no header set '${set}'")
  endif()
  set(maker quorlin_pch_${set})
  if(NOT TARGET ${maker})
    set(source ${PROJECT_BINARY_DIR}/${maker}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "// Precompiles the '${set}' headers.\n")
    add_library(${maker} OBJECT ${source})
    target_link_libraries(${maker} PRIVATE ${QUORLIN_PCH_LINK_${set}})
    # Its first user's options (-O0 of the test code, -pthread of GoogleTest's users), which the
    # set's other users share.
    target_compile_options(${maker} PRIVATE $<TARGET_PROPERTY:${target},COMPILE_OPTIONS>)
    set_target_properties(${maker} PROPERTIES UNITY_BUILD OFF AUTOMOC OFF)
    target_precompile_headers(${maker} PRIVATE ${QUORLIN_PCH_SET_${set}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${maker})
endfunction()
