#pragma once

#include "combination/splitplan.h"
#include "platform/outputfile.h"

#include <filesystem>
#include <vector>

namespace run {

// The files beside a split set that are named like its parts (BASE.NNN.EXT,
// three digits or more) but are none of this plan's parts.
struct StrayParts {
    // Their first line is a line of an output of this length and format: parts
    // of an earlier split, which a run that writes the set removes.
    std::vector<std::filesystem::path> ofAnOutput;
    // Their first line is a line of an output of another length or format:
    // parts of another output, which a run refuses to touch,
    std::vector<std::filesystem::path> ofAnotherOutput;
    // as it does anything else.
    std::vector<std::filesystem::path> foreign;
};

StrayParts findStrayParts(const combination::SplitPlan& plan, const combination::OutputShape& shape,
                          const std::filesystem::path& base);

// The last step of a complete output: the parts of an earlier split past it,
// held since its preparation, go, and their folder is synced.
void removeStrayParts(std::vector<platform::OutputFile>& strays) noexcept;

} // namespace run
