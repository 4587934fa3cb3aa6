// tools/pnmhost/command/ is pnmhost's top: the command line, the usage texts and one file per
// command (info, check, convert) with the file lists they take. A command reads its options,
// opens the module through the engine and says each file's outcome through the lines; nothing
// below includes it.
//
// The one reading of a command line that the program and every command share: options anywhere,
// "--" ending them, "--name=value" and "--name value" alike, "-h" for "--help", short options of
// one character ("-0") as their rules name them.
#pragma once

#include <string>
#include <vector>

struct OptionRule {
    const char* name;  // "--to", or "-0"
    bool takesValue;
};

struct GivenOption {
    std::string name;   // as in its rule, "--help" for "-h"
    std::string value;  // empty for an option without a value
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
};

// Empty when every argument fits the rules, else what is wrong, in one line. With
// `stopAtOperand` the first operand and everything after it are operands, options or not: the
// program's own options stand before the command's name.
std::string readCommandLine(const std::vector<std::string>& arguments,
                            const std::vector<OptionRule>& rules, bool stopAtOperand,
                            CommandLine* line);
// Whether `name` was given.
bool hasOption(const CommandLine& line, const char* name);
// The value of the last `name` given, or `otherwise`.
std::string optionValue(const CommandLine& line, const char* name, const std::string& otherwise);
