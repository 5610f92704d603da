# Precompiled headers: the standard library, Qt and QCoro headers that nearly every file reads,
# parsed once per set of compile flags instead of once per file.
#
# A precompiled header can only be used by a compile whose macros agree with the one that built
# it (extra macros are fine, different values are not), so each flavour of target has one
# holder that builds it and the others of that flavour reuse it:
#   model  - zavod_model (Qt Core, Gui, Network, QCoro)
#   ui     - zavod_ui (adds Qt Widgets)
#   tests  - the test support libraries (add GoogleTest); every suite reuses its flavour's header
# A test holder must not link Qt6::Test: it defines the test's own folder as a macro, which
# differs between suites.

set(zavod_pch_model
    <algorithm> <chrono> <functional> <memory> <optional> <stdexcept> <string> <utility> <vector>
    <QByteArray> <QDateTime> <QDebug> <QHash> <QList> <QObject> <QPointer> <QProperty> <QSet>
    <QString> <QStringList> <QTimer> <QVariant>
    <QColor> <QImage> <QPainter> <QPainterPath>
    <qcoro/qcorotask.h>)
set(zavod_pch_widgets
    <QApplication> <QHBoxLayout> <QLabel> <QLineEdit> <QVBoxLayout> <QWidget>)
set(zavod_pch_gtest
    <gtest/gtest.h> <gmock/gmock.h>)

# zavod_precompile_headers(<target> <model|ui|model_tests|ui_tests>)
function(zavod_precompile_headers target flavour)
    set(headers ${zavod_pch_model})
    if(flavour MATCHES "^ui")
        list(APPEND headers ${zavod_pch_widgets})
    endif()
    if(flavour MATCHES "_tests$")
        list(APPEND headers ${zavod_pch_gtest})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Without this clang writes the header files' times into the precompiled header, and a header
# rebuilt in a fresh checkout would never match the cache.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
