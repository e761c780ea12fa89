#pragma once

#include <string>

namespace command {

// The long options of kombinace-cli: the names it parses and the windows and
// the CLI print back in the commands they offer.
struct OptionName {
    const char* name;
    bool takesValue;
    // What getopt_long gives back for it: 256 on for the long ones, the
    // letter of the short one where it has one.
    int code;
};

enum OptionCode : int {
    kFirstOption = 256,
    kLastOption,
    kPlainOption,
    kCheckOption,
    kResumeOption,
    kStatsOption,
    kSplitOption,
    kHelpOption = 'h',
    kVersionOption = 'V',
};

// Every option, ending in one whose name is nullptr.
extern const OptionName kOptionNames[];

// The options that say what an output is, and resume.
enum class OutputOption { First, Last, Plain, Split, Resume };
// "--first" and so on: the option's name in the table above.
std::string optionFlag(OutputOption option);

} // namespace command
