# Warnings as errors for the project's own code; third-party sources (GoogleTest) keep their own.
function(pnm_project_target target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
endfunction()

if(WIN32)
    # The C++ runtime and libwinpthread go into each DLL and program, so that nothing but the
    # project's own DLLs has to stand beside them.
    add_link_options(-static)
endif()
