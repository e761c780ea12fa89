#pragma once

#include "outputfile.h"

#include <cstdint>
#include <functional>

namespace platform {

// What the file system holding an open file can take; replaced in the tests.
using VolumeQuery = std::function<VolumeFacts(const OutputFile& file)>;

VolumeFacts systemVolume(const OutputFile& file);

// Throws OutputError (Disk Full) when the open file cannot grow to
// `finalSize` bytes: the first `kept` bytes of it stay, the rest of the space
// it really occupies is given back, and so are `alsoGivenBack` bytes of other
// files that the output replaces. Devices and pipes are not checked.
void checkSpaceFor(const OutputFile& file, std::uint64_t finalSize, std::uint64_t kept, const VolumeQuery& volume,
                   std::uint64_t alsoGivenBack = 0);

} // namespace platform
