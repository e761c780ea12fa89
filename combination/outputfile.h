#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace combination {

// The file a run writes. Creating it empties an existing file; every failure
// throws OutputError; the file is released on every way out.
class OutputFile {
public:
    static OutputFile create(const std::filesystem::path& path);
    static OutputFile standardOutput();

    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    void write(const char* data, std::size_t size);
    // Releases the file even when closing reports an error.
    void close();
    bool isOpen() const { return m_handle != kNoHandle; }
    const std::filesystem::path& path() const { return m_path; }

private:
    using Handle = std::intptr_t;
    static constexpr Handle kNoHandle = -1;

    OutputFile(Handle handle, std::filesystem::path path, bool ownsHandle);
    void release() noexcept;

    Handle m_handle;
    std::filesystem::path m_path;
    bool m_ownsHandle;
};

} // namespace combination
