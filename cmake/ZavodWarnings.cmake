add_library(zavod_warnings INTERFACE)
target_compile_options(zavod_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual)
if(ZAVOD_WERROR)
    target_compile_options(zavod_warnings INTERFACE -Werror)
endif()

add_library(zavod_qt_defines INTERFACE)
target_compile_definitions(zavod_qt_defines INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH QT_NO_KEYWORDS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
