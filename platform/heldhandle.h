#pragma once

#include <cstdint>
#include <utility>

namespace platform {

// A file's handle (a descriptor, or a Windows HANDLE) in one owner's hands:
// a move hands it over and leaves none behind, so that a class holding one
// moves as its members do. Closing it stays its owner's: a standard stream
// is only unlocked, and the order of a file's last steps is the file's.
class HeldHandle {
public:
    using Handle = std::intptr_t;
    static constexpr Handle kNone = -1;

    HeldHandle() = default;
    explicit HeldHandle(Handle handle) noexcept
        : m_handle(handle)
    {
    }
    HeldHandle(HeldHandle&& other) noexcept
        : m_handle(std::exchange(other.m_handle, kNone))
    {
    }
    HeldHandle& operator=(HeldHandle&& other) noexcept
    {
        m_handle = std::exchange(other.m_handle, kNone);
        return *this;
    }
    HeldHandle(const HeldHandle&) = delete;
    HeldHandle& operator=(const HeldHandle&) = delete;

    Handle get() const { return m_handle; }
    bool held() const { return m_handle != kNone; }
    // Lets go of the handle, which the caller now closes.
    Handle release() noexcept { return std::exchange(m_handle, kNone); }

private:
    Handle m_handle = kNone;
};

} // namespace platform
