# Every library comes from a Debian 12 package; scripts/install-deps.sh installs them.
find_package(Qt6 6.4 REQUIRED COMPONENTS
    Core Gui Widgets Network WebSockets PrintSupport Svg Pdf Concurrent)
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets)
qcoro_enable_coroutines()
find_package(SQLiteCpp REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.10 REQUIRED)
find_package(QuaZip-Qt6 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(Cups REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBCRYPT REQUIRED IMPORTED_TARGET libxcrypt)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
add_library(zavod_zint INTERFACE)
target_include_directories(zavod_zint INTERFACE ${ZINT_INCLUDE_DIR})
target_link_libraries(zavod_zint INTERFACE ${ZINT_LIBRARY})

if(ZAVOD_BUILD_TESTS)
    # QTest drives widgets in the UI suites (key clicks, mouse clicks, signal spies).
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
    # Qt Test passes each suite's source and build folders as macros, which only QFINDTESTDATA
    # and QTEST_MAIN read (the suites use neither). Their absolute paths would make every test
    # compile miss the compiler cache in a clone in another folder.
    set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
    find_package(GTest REQUIRED)
endif()
if(ZAVOD_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
