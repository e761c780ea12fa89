#pragma once

#include <windows.h>

#include <cstdint>

struct ITaskbarList3;

// The window's run on its taskbar button (ITaskbarList3): the bar's share,
// the error state, or nothing. The list is made once the taskbar says the
// button exists (the message buttonCreatedMessage()), or at the first
// progress where no such message came (Wine's desktop sends none).
class TaskbarProgress {
public:
    explicit TaskbarProgress(HWND window);
    ~TaskbarProgress();
    TaskbarProgress(const TaskbarProgress&) = delete;
    TaskbarProgress& operator=(const TaskbarProgress&) = delete;

    // The registered message "TaskbarButtonCreated".
    static UINT buttonCreatedMessage();
    void buttonCreated();

    void show(std::uint64_t done, std::uint64_t total);
    void showFailed();
    void clear();

private:
    bool ready();
    void setState(int state);

    HWND m_window;
    ITaskbarList3* m_list = nullptr;
    bool m_tried = false;
    // TBPF_NOPROGRESS, TBPF_NORMAL or TBPF_ERROR, as last set.
    int m_state = 0;
};
