/*
 * Shows progress on a taskbar button through one COM pointer that ready() creates on demand and
 * this object releases. show() and showFailed() do nothing when ready() fails, and clear() never
 * creates the list. COM must be initialised on the thread beforehand.
 */
#include "taskbarprogress.h"

#include <shobjidl.h>

TaskbarProgress::TaskbarProgress(HWND window)
    : m_window(window)
{
}

TaskbarProgress::~TaskbarProgress()
{
    if (m_list)
        m_list->Release();
}

UINT TaskbarProgress::buttonCreatedMessage()
{
    static const UINT message = RegisterWindowMessageW(L"TaskbarButtonCreated");
    return message;
}

void TaskbarProgress::buttonCreated()
{
    // Explorer sends it again when it restarts: the old list is gone with it.
    if (m_list) {
        m_list->Release();
        m_list = nullptr;
    }
    m_tried = false;
    // Matches the new button's empty state; a stale value would make setState() skip the next
    // change.
    m_state = TBPF_NOPROGRESS;
    ready();
}

bool TaskbarProgress::ready()
{
    // After a failure, later calls return false without asking COM again, until buttonCreated()
    // resets m_tried.
    if (m_list || m_tried)
        return m_list != nullptr;
    m_tried = true;
    ITaskbarList3* list = nullptr;
    // __uuidof: MinGW's import libraries do not hold every interface's right IID.
    if (FAILED(CoCreateInstance(__uuidof(TaskbarList), nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskbarList3),
                                reinterpret_cast<void**>(&list)))
        || !list)
        return false;
    if (FAILED(list->HrInit())) {
        list->Release();
        return false;
    }
    m_list = list;
    return true;
}

void TaskbarProgress::show(std::uint64_t done, std::uint64_t total)
{
    if (!ready())
        return;
    setState(TBPF_NORMAL);
    // A total of 0 goes out as 1, so show(0, 0) is 0 of 1.
    m_list->SetProgressValue(m_window, done, total == 0 ? 1 : total);
}

void TaskbarProgress::showFailed()
{
    if (!ready())
        return;
    setState(TBPF_ERROR);
}

void TaskbarProgress::clear()
{
    if (m_list)
        setState(TBPF_NOPROGRESS);
}

void TaskbarProgress::setState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_list->SetProgressState(m_window, TBPFLAG(state));
}
