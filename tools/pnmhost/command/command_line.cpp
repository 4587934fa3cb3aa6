/*
 * Turns a list of arguments into options and operands by a caller's rules, then answers queries on
 * the result. readCommandLine clears the caller's CommandLine and fills it from left to right,
 * stopping at the first argument that breaks a rule, so after an error it holds only what came
 * before. hasOption and optionValue search those options by the name stored there.
 */
#include "tools/pnmhost/command/command_line.h"

namespace {

const OptionRule* ruleFor(const std::vector<OptionRule>& rules, const std::string& name)
{
    for (const OptionRule& rule : rules) {
        if (name == rule.name) return &rule;
    }
    return nullptr;
}

// "-" alone names standard input or output, so it is an operand, as every PNM tool takes it.
bool isOption(const std::string& argument)
{
    return argument.size() > 1 && argument[0] == '-';
}

}  // namespace

std::string readCommandLine(const std::vector<std::string>& arguments,
                            const std::vector<OptionRule>& rules, bool stopAtOperand,
                            CommandLine* line)
{
    *line = CommandLine{};
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (optionsEnded || !isOption(argument)) {
            line->operands.push_back(argument);
            optionsEnded = optionsEnded || stopAtOperand;
            continue;
        }
        // Tested after the operand check, so only the first "--" is dropped: "-- --" leaves one
        // operand "--".
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Only the first '=' splits: "--out-dir=a=b" gives the value "a=b". Without one, substr
        // takes the whole argument.
        const std::string::size_type equals = argument.find('=');
        const std::string name = argument == "-h" ? "--help" : argument.substr(0, equals);
        // A long option, or a short one of a single character ("-0"): "-json" is neither.
        const OptionRule* rule = name.rfind("--", 0) == 0 || name.size() == 2
                                     ? ruleFor(rules, name)
                                     : nullptr;
        if (rule == nullptr) return "unknown option " + name;
        GivenOption given{name, ""};
        if (!rule->takesValue) {
            if (equals != std::string::npos) return name + " takes no value";
        } else if (equals != std::string::npos) {
            given.value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken whatever it looks like, so "--to --ascii" gives --to the
            // value "--ascii"; the increment keeps the loop from reading it again.
            given.value = arguments[++i];
        } else {
            return name + " needs a value";
        }
        line->options.push_back(given);
    }
    return "";
}

bool hasOption(const CommandLine& line, const char* name)
{
    for (const GivenOption& option : line.options) {
        if (option.name == name) return true;
    }
    return false;
}

std::string optionValue(const CommandLine& line, const char* name, const std::string& otherwise)
{
    // No early exit, so a later option overwrites an earlier one; one given as "--to=" yields an
    // empty string, not `otherwise`.
    std::string value = otherwise;
    for (const GivenOption& option : line.options) {
        if (option.name == name) value = option.value;
    }
    return value;
}
