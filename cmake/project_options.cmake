# Warnings as errors for the project's own code; third-party sources (GoogleTest) keep their own.
function(pnm_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

if(WIN32)
    # The C++ runtime and libwinpthread go into each DLL and program, so that nothing but the
    # project's own DLLs has to stand beside them.
    add_link_options(-static)
endif()

if(NOT WIN32)
    # 64-bit file offsets everywhere on 32-bit Linux: without them every open, status call and
    # seek of a file of 2 GiB or more fails ("Value too large for defined data type"), and a
    # write stops at 2 GiB. The module's own streams keep their 32-bit seek contract.
    add_compile_definitions(_FILE_OFFSET_BITS=64)
endif()
