// Crashes the program that shows a window of the given title, as a fault in
// its own code would: a thread of that process starts at address 0, and the
// access violation reaches the program's handler of unhandled exceptions.
// Usage: crashthread TITLE
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fputs("usage: crashthread TITLE\n", stderr);
        return 2;
    }
    const HWND window = FindWindowW(nullptr, argv[1]);
    DWORD processId = 0;
    if (!window || !GetWindowThreadProcessId(window, &processId)) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    const HANDLE process = OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION
                                           | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                       FALSE, processId);
    if (!process) {
        std::fputs("the process cannot be opened\n", stderr);
        return 1;
    }
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
    if (!thread) {
        std::fprintf(stderr, "no thread could be started (error %lu)\n", GetLastError());
        return 1;
    }
    CloseHandle(thread);
    CloseHandle(process);
    return 0;
}
