#pragma once

// pnmhost's exit statuses, the same for every command.
enum ExitStatus : int {
    ExitAllDone = 0,
    ExitRefused = 1,  // some file was refused or could not be opened
    ExitUsage = 2,    // bad command line, or no usable module
};
