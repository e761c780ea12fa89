#pragma once

#include <windows.h>

#include <string>

// Win32 speaks UTF-16; the program's texts are UTF-8.
std::wstring wide(const std::string& utf8);
std::string narrow(const std::wstring& utf16);

// The text a window or control of this program shows.
std::wstring windowText(HWND window);
