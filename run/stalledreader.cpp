#include "stalledreader.h"

#include "platform/outputerror.h"
#include "platform/outputfile.h"

#include <algorithm>

namespace run {

void writeUntilTheReaderStalls(platform::OutputFile& file, const char* data, std::size_t size,
                               const std::atomic<int>& stopRequest)
{
    while (size > 0) {
        std::size_t chunk = size;
        if (const int signal = stopRequest.load(std::memory_order_relaxed); signal != 0) {
            chunk = std::min(chunk, file.takesAtOnce());
            if (chunk == 0)
                throw WriteStopped(signal);
        }
        std::size_t taken = 0;
        try {
            taken = file.writeSome(data, chunk);
        } catch (const platform::OutputError& error) {
            if (const int signal = stopRequest.load(); error.brokenPipe() && signal != 0)
                throw WriteStopped(signal);
            throw;
        }
        data += taken;
        size -= taken;
    }
}

} // namespace run
