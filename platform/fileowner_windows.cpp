#include "fileowner_windows.h"

#include <aclapi.h>

#include <vector>

namespace platform {

namespace {

// One piece of the process's token (TokenUser, TokenOwner); empty where it cannot be read.
std::vector<unsigned char> tokenInformation(TOKEN_INFORMATION_CLASS what)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD length = 0;
    GetTokenInformation(token, what, nullptr, 0, &length);
    std::vector<unsigned char> information(length);
    if (length == 0 || !GetTokenInformation(token, what, information.data(), length, &length))
        information.clear();
    CloseHandle(token);
    return information;
}

} // namespace

bool ownedByThisUser(HANDLE handle)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
        return false;
    bool mine = false;
    if (const std::vector<unsigned char> user = tokenInformation(TokenUser); !user.empty())
        mine = EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    if (const std::vector<unsigned char> creator = tokenInformation(TokenOwner); !mine && !creator.empty())
        mine = EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(creator.data())->Owner);
    LocalFree(descriptor);
    return mine;
}

} // namespace platform
