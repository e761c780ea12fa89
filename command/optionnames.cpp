/*
 * Holds the table of long options and finds in it the flag to print for an output option, by way
 * of the option's code, so that parsing and printing share one spelling.
 */
#include "optionnames.h"

namespace command {

const OptionName kOptionNames[] = {
    {"first", true, kFirstOption},
    {"last", true, kLastOption},
    {"plain", false, kPlainOption},
    {"split", true, kSplitOption},
    {"check", false, kCheckOption},
    {"resume", false, kResumeOption},
    {"stats", false, kStatsOption},
    {"help", false, kHelpOption},
    {"version", false, kVersionOption},
    {nullptr, false, 0},
};

std::string optionFlag(OutputOption wanted)
{
    int code = 0;
    switch (wanted) {
    case OutputOption::First: code = kFirstOption; break;
    case OutputOption::Last: code = kLastOption; break;
    case OutputOption::Plain: code = kPlainOption; break;
    case OutputOption::Split: code = kSplitOption; break;
    case OutputOption::Resume: code = kResumeOption; break;
    }
    // The row with the null name ends the walk. Split, for one, becomes kSplitOption, whose row
    // gives "--split".
    for (const OptionName* o = kOptionNames; o->name; ++o)
        if (o->code == code)
            return std::string("--") + o->name;
    return std::string();
}

} // namespace command
