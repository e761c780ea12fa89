// Run while another program writes FILE: it must be readable, but not
// writable, renamable or deletable. Prints each breach; exit code 1 if any.
#include <windows.h>

#include <cstdio>
#include <string>

// Each check asks for one kind of access and counts a breach when the answer is the wrong one. The
// read must succeed, while the open for writing, the rename and the deletion must fail. The order
// matters: the reader's handle is closed before the other checks, and deletion comes last because
// success takes the file away.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    const std::wstring path = argv[1];
    int breaches = 0;

    // FILE_SHARE_WRITE is needed because the other program already holds the file open for
    // writing; without it, this open would fail with a sharing violation however that program
    // shares the file.
    const HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (reader == INVALID_HANDLE_VALUE) {
        std::printf("could not open the file for reading (error %lu)\n", GetLastError());
        ++breaches;
    } else {
        char byte = 0;
        DWORD read = 0;
        // One byte is enough to prove that reading works; a read that succeeds but returns 0 bytes
        // counts as a breach too.
        if (!ReadFile(reader, &byte, 1, &read, nullptr) || read != 1) {
            std::printf("could not read from the file (error %lu)\n", GetLastError());
            ++breaches;
        }
        // This handle does not share deletion, so leaving it open would itself block the rename
        // and the deletion below and hide a breach.
        CloseHandle(reader);
    }

    const HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (writer != INVALID_HANDLE_VALUE) {
        std::printf("opened the file for writing\n");
        CloseHandle(writer);
        ++breaches;
    }
    if (MoveFileW(path.c_str(), (path + L".moved").c_str())) {
        std::printf("renamed the file\n");
        // The old name is put back so that the deletion below is tried on the same path.
        MoveFileW((path + L".moved").c_str(), path.c_str());
        ++breaches;
    }
    if (DeleteFileW(path.c_str())) {
        std::printf("deleted the file\n");
        ++breaches;
    }
    return breaches == 0 ? 0 : 1;
}
