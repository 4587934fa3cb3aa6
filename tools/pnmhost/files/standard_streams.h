// "-" as a file: standard input as IN, standard output as OUT, as every PNM tool takes it.
// Anywhere else (a name in a file list, say) "-" is a file of that name.
#pragma once

#include <string>

// Whether a name given on the command line stands for standard input or output.
bool namesStandardStream(const std::string& name);
// Standard input's and standard output's descriptors, set to pass bytes as they are: in
// Windows's text mode a Ctrl-Z would end an image early and every line feed would gain a CR.
int standardInputFile();
int standardOutputFile();
// Whether OUT ends up on standard output: "-", or a name of the file standard output is open on
// (/dev/stdout, /proc/self/fd/1), so that no message line lands among the image's bytes.
bool isStandardOutput(const std::string& out);
// Opens the null device onto each of descriptors 0, 1 and 2 that is closed, so that no file
// pnmhost opens later (IN, a save, a module stream) becomes one of them and takes in the lines
// meant for standard output. Called first, before any other open. False, with errno set, when
// the null device cannot be opened.
bool openClosedStandardDescriptors();
// A reader that goes away makes the write fail (EPIPE) instead of ending the process, so that a
// conversion into a pipe still removes what it made and a lost line is said as a write error.
void failWritesToBrokenPipes();
