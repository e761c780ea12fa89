/*
 * Asks Windows for an error's message and returns it as one UTF-8 line, never empty.
 */
#include "systemreason.h"

#include <windows.h>

namespace platform {

std::string systemReason(unsigned long error)
{
    wchar_t* text = nullptr;
    // Inserts are ignored because no arguments are passed for them. The system allocates the
    // buffer, so LocalFree must release it on every path.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason;
    if (length > 0 && text) {
        // The first call only measures. `length` leaves out the terminating zero, so the string
        // gets none either.
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, int(length), nullptr, 0, nullptr, nullptr);
        reason.resize(std::size_t(bytes));
        WideCharToMultiByte(CP_UTF8, 0, text, int(length), reason.data(), bytes, nullptr, nullptr);
        // System messages usually end in a line break, which would split the sentence quoting
        // them.
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
            reason.pop_back();
    }
    LocalFree(text);
    if (reason.empty())
        reason = "Windows error " + std::to_string(error);
    return reason;
}

} // namespace platform
