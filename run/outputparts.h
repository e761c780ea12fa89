#pragma once

#include "generationrun.h"

#include "combination/outputshape.h"
#include "combination/splitplan.h"
#include "platform/openfilelimit.h"
#include "platform/outputerror.h"
#include "platform/outputfile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace run {

// The files an output goes into: the one file, or the parts of a split.
class OutputParts {
public:
    OutputParts(const OutputTarget& target, const combination::OutputShape& shape)
        : m_path(target.path)
        , m_shape(shape)
    {
        if (target.splitSize)
            m_plan.emplace(shape, *target.splitSize);
    }
    std::int64_t count() const { return m_plan ? m_plan->partCount() : 1; }
    const std::optional<combination::SplitPlan>& plan() const { return m_plan; }
    std::filesystem::path path(std::int64_t k) const { return m_plan ? m_plan->partPath(m_path, k) : m_path; }
    combination::OutputShape shape(std::int64_t k) const { return m_plan ? m_plan->part(k) : m_shape; }
    bool split() const { return m_plan.has_value(); }
    // Whether anything is there under the name of part `k`.
    bool exists(std::int64_t k) const
    {
        std::error_code error;
        return std::filesystem::exists(path(k), error);
    }

private:
    std::filesystem::path m_path;
    combination::OutputShape m_shape;
    std::optional<combination::SplitPlan> m_plan;
};

// Every file of an output, held open (and so locked) from the moment it is
// opened, created or set aside until the run ends: no other run can start on
// any of them, and nobody else's file is ever removed for this one.
class HeldFiles {
public:
    HeldFiles(std::int64_t count, const std::filesystem::path& first)
    {
        // A file alone needs no more than the process has; a set needs one for each part.
        if (count > 1) {
            const std::optional<std::uint64_t> allowed = platform::allowOpenFiles(std::uint64_t(count));
            if (allowed && *allowed < std::uint64_t(count))
                throw platform::OutputError(platform::OutputError::Kind::AccessDenied, first,
                                            platform::OutputError::Finding::MorePartsThanOpenFiles,
                                            {platform::OutputError::Space::Subject::Parts, std::uint64_t(count), *allowed});
        }
        m_files.resize(std::size_t(count));
    }
    bool holds(std::int64_t k) const { return m_files[std::size_t(k)].has_value(); }
    platform::OutputFile& operator[](std::int64_t k) { return *m_files[std::size_t(k)]; }
    platform::OutputFile& hold(std::int64_t k, platform::OutputFile file) { return m_files[std::size_t(k)].emplace(std::move(file)); }
    void release(std::int64_t k) { m_files[std::size_t(k)].reset(); }
    // A preparation that does not finish: what it created goes again.
    void discardAll() noexcept
    {
        for (std::optional<platform::OutputFile>& file : m_files) {
            if (file)
                file->discard();
        }
    }
    // Removes the files after `last` that hold nothing: the parts set aside
    // for lines that were never written.
    void removeEmptyAfter(std::int64_t last) noexcept
    {
        for (std::int64_t k = last + 1; k < std::int64_t(m_files.size()); ++k) {
            if (holds(k))
                (*this)[k].removeIfEmpty();
        }
    }
    void closeAll()
    {
        for (std::optional<platform::OutputFile>& file : m_files) {
            if (file)
                file->close();
        }
    }

private:
    std::vector<std::optional<platform::OutputFile>> m_files;
};

} // namespace run
