#include "savedialog.h"

#include "widetext.h"
#include "windowrules/windowtexts.h"

#include <commdlg.h>

#include <vector>

std::optional<std::filesystem::path> SaveDialog::execute(HWND owner)
{
    const std::wstring title = wide(windowrules::kSaveDialogTitle);
    // One file type, and no entry for all files: "name\0pattern\0\0".
    std::wstring filter = wide(windowrules::kSaveFilterName);
    filter += L'\0';
    filter += wide(windowrules::kSaveFilterPattern);
    filter += L'\0';

    // Room for the longest path Windows names.
    std::vector<wchar_t> name(32768, L'\0');
    const std::wstring previous = m_fileName.wstring();
    if (previous.size() < name.size())
        previous.copy(name.data(), previous.size());

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrTitle = title.c_str();
    // The extension is added by the program's own rule, which asks first
    // whether a file of the typed name exists; no question before replacing.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_SHAREAWARE | OFN_NONETWORKBUTTON
        | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt;
    return std::filesystem::path(name.data());
}
