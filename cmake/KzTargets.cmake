# Static libraries built from source folders. Sources are collected from the folders themselves
# (sub-folders named "main" hold program entries and are left out).
# KZ_EXCLUDE_FOLDERS (a developer's option) builds the listed folders as empty libraries, to work
# on one part of the tree while another is half-written.
set(KZ_EXCLUDE_FOLDERS "" CACHE STRING "Folders to build as empty libraries (development only)")

# Our own code builds free of warnings; a new warning fails the build (KZ_WERROR, on by default; the
# sanitizer and fuzz builds, made with other compilers' flags, leave warnings as warnings).
option(KZ_WERROR "Treat warnings in the project's own code as errors" ON)
set(KZ_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
if(KZ_WERROR AND NOT KZ_SANITIZE AND NOT KZ_FUZZ)
    list(APPEND KZ_WARNING_FLAGS -Werror)
endif()

# kz_warnings(<targets...>): the project's warning flags on targets of its own code.
function(kz_warnings)
    foreach(t IN LISTS ARGN)
        target_compile_options(${t} PRIVATE ${KZ_WARNING_FLAGS})
    endforeach()
endfunction()

# kz_add_library(<name> [FOLDERS <folders...>] [FILES <files...>] [EXCLUDE <files...>])
# One static library from whole folders, single files, or a folder less some of its files.
function(kz_add_library name)
    cmake_parse_arguments(L "" "" "FOLDERS;FILES;EXCLUDE" ${ARGN})
    set(sources "")
    foreach(dir IN LISTS L_FOLDERS)
        file(GLOB found CONFIGURE_DEPENDS
            "${CMAKE_SOURCE_DIR}/${dir}/*.cpp"
            "${CMAKE_SOURCE_DIR}/${dir}/*.h")
        if(NOT dir IN_LIST KZ_EXCLUDE_FOLDERS)
            list(APPEND sources ${found})
        endif()
    endforeach()
    foreach(f IN LISTS L_FILES)
        list(APPEND sources "${CMAKE_SOURCE_DIR}/${f}")
    endforeach()
    foreach(f IN LISTS L_EXCLUDE)
        list(REMOVE_ITEM sources "${CMAKE_SOURCE_DIR}/${f}")
    endforeach()
    add_library(${name} STATIC ${sources})
    if(NOT sources)
        target_sources(${name} PRIVATE "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
    endif()
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC kz_juce)
    kz_warnings(${name})
endfunction()

# One GoogleTest executable per test folder, registered with CTest.
# kz_add_test(<name> <folder> [SERIAL] [OWN_DISPLAY] LIBS <libs...>); SERIAL tests run while no other test
# runs (they measure the whole machine's quiet, which other tests on the shared display would disturb).
# OWN_DISPLAY runs each test process on a virtual X display of its own: tests of keyboard focus, of the
# pointer and of window order cannot share those with tests running beside them.
function(kz_add_test name dir)
    cmake_parse_arguments(T "SERIAL;OWN_DISPLAY" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp")
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${T_LIBS} kz_test_support)
    kz_warnings(${name})
    set(serial FALSE)
    if(T_SERIAL)
        set(serial TRUE)
    endif()
    set(own_display "")
    if(T_OWN_DISPLAY)
        set(own_display "KZ_TEST_OWN_DISPLAY=set:1")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "KZ_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin" RUN_SERIAL ${serial}
                   ENVIRONMENT_MODIFICATION "${own_display}")
endfunction()
