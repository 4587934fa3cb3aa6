# The Windows build's tests all run in one wine desktop that the run starts first and ends last
# (tests/support/wine_desktop.sh; tests/support/desktop_keeper.cpp says why): the fixture
# pnm_wine_desktop, set up and cleaned up in tests/CMakeLists.txt.
#
# pnm_wine_desktop_for_directory() makes every test of the calling directory require it, those
# added after the call as well: the requirement is set as the directory's processing ends.
# pnm_add_test calls it; a directory with tests of its own only calls it itself.
function(pnm_wine_desktop_for_directory)
    if(NOT WIN32)
        return()
    endif()
    get_property(deferred DIRECTORY PROPERTY PNM_WINE_DESKTOP_DEFERRED)
    if(deferred)
        return()
    endif()
    set_property(DIRECTORY PROPERTY PNM_WINE_DESKTOP_DEFERRED ON)
    cmake_language(DEFER CALL pnm_require_wine_desktop)
endfunction()

function(pnm_require_wine_desktop)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED pnm_wine_desktop)
    endforeach()
endfunction()
