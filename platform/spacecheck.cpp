#include "spacecheck.h"
#include "outputerror.h"

#include <string>

namespace platform {

VolumeFacts systemVolume(const OutputFile& file)
{
    return file.volume();
}

void checkSpaceFor(const OutputFile& file, std::uint64_t finalSize, std::uint64_t kept, const VolumeQuery& volume,
                   std::uint64_t alsoGivenBack)
{
    if (!file.isRegularFile())
        return;
    const VolumeFacts facts = volume(file);
    if (facts.largestFile && finalSize > *facts.largestFile)
        throw OutputError(OutputError::Kind::DiskFull, file.path(),
                          "Soubor bude mít " + std::to_string(finalSize)
                              + " B, souborový systém ale pojme soubor nejvýše " + std::to_string(*facts.largestFile)
                              + " B.");
    if (!facts.available)
        return;
    const std::uint64_t allocated = file.allocatedBytes();
    const std::uint64_t givenBack = (allocated > kept ? allocated - kept : 0) + alsoGivenBack;
    const std::uint64_t needed = finalSize > kept ? finalSize - kept : 0;
    const std::uint64_t free = *facts.available + givenBack;
    if (free >= needed)
        return;
    throw OutputError(OutputError::Kind::DiskFull, file.path(),
                      "Nedostatek místa: " + std::string(kept > 0 ? "zbývá zapsat " : "soubor bude mít ")
                          + std::to_string(needed) + " B, volných je jen " + std::to_string(free) + " B.");
}

} // namespace platform
