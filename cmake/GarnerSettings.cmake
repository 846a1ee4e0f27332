# Compile settings shared by every Garner target, carried by one interface target
# instead of global definitions so that nothing outside the project inherits them.
add_library(garner_settings INTERFACE)
target_compile_features(garner_settings INTERFACE cxx_std_20)
target_compile_definitions(garner_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_FOREACH
    QT_DISABLE_DEPRECATED_UP_TO=0x060000)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(garner_settings INTERFACE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
endif()

# garner_add_library(NAME DIR [QT_HEADERS_PCH] LINKS ...)
# One folder is one static library: every source file in DIR belongs to it, so adding a
# file needs no edit of a shared list.
function(garner_add_library name dir)
    cmake_parse_arguments(ARG "" "" "LINKS;PCH" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h" "${dir}/*.qrc")
    if(NOT sources)
        # A library whose folder holds no code yet still links, so that its dependants build.
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE garner_settings ${ARG_LINKS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${dir}")
    target_link_libraries(${name} PUBLIC garner_settings ${ARG_LINKS})
    if(ARG_PCH)
        target_precompile_headers(${name} PRIVATE ${ARG_PCH})
    endif()
endfunction()

# garner_add_test_suite(NAME DIR LINKS ...)
# One test program per library folder; every case is its own CTest test so that a
# failure names the case and a crash takes down only that case.
function(garner_add_test_suite name dir)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE garner_settings garner_testsupport ${ARG_LINKS})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT ${ARG_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu")
endfunction()
