#pragma once

// A folder of a suite's own, removed with everything in it, and a file's
// bytes read back, for the plain C++ suites that run under Wine too.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

struct TemporaryFolder {
    std::filesystem::path path;

    TemporaryFolder()
    {
        std::mt19937_64 random(std::random_device{}());
        path = std::filesystem::temp_directory_path() / ("kombinace-test-" + std::to_string(random()));
        std::filesystem::create_directory(path);
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};

inline std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return file ? std::string(std::istreambuf_iterator<char>(file), {}) : std::string("<missing>");
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}
