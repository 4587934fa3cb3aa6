# GoogleTest from Debian's source package, built with this tree's compiler and flags: the binary
# package is 64-bit only.
set(PNM_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${PNM_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# One test program per area. It runs as one process (under wine on the Windows build, through the
# cross-compiling emulator), which keeps wine's start-up cost to once per program. It starts at the
# build tree's top and works in a folder of its own, NAME_files in its area's binary folder
# (tests/support/test_folder.h), which it makes and removes itself.
#   pnm_add_test(NAME name SOURCES a.cpp ... [LIBRARIES ...] [LABELS ...])
function(pnm_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/test_folder.cpp)
    pnm_project_target(${T_NAME})
    file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_files)
    target_compile_definitions(${T_NAME} PRIVATE PNM_TEST_FOLDER="${folder}")
    target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBRARIES} GTest::gtest_main)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
    pnm_wine_desktop_for_directory()
endfunction()
