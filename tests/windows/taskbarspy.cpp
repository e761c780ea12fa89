// A stand-in for the system's taskbar list (CLSID_TaskbarList), for the
// window's checks under Wine, whose own logs only the first call of each
// kind: every call of ITaskbarList3 that changes the button's progress is a
// line on standard error ("taskbar SetProgressState 2", "taskbar
// SetProgressValue 0 4096"). The check registers this DLL for the class in
// the user's part of the registry while it needs it.
#include <windows.h>

#include <shobjidl.h>

#include <cstdio>

namespace {

// Number of living TaskbarSpy objects: CreateInstance raises it, the last Release lowers it, and
// DllCanUnloadNow reads it. The changes are interlocked because COM calls may come from several
// threads.
LONG g_objects = 0;

// The object handed to the program under test. It lives on the heap and deletes itself with its
// last reference. HrInit, SetProgressValue and SetProgressState write a line; the other taskbar
// methods just report success, so the caller carries on as with a real taskbar.
class TaskbarSpy final : public ITaskbarList3 {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        // The four interfaces form a single chain of inheritance, so one ITaskbarList3 pointer
        // serves for each of them.
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(ITaskbarList))
            || IsEqualIID(id, __uuidof(ITaskbarList2)) || IsEqualIID(id, __uuidof(ITaskbarList3))) {
            *object = static_cast<ITaskbarList3*>(this);
            // The pointer handed out carries its own reference, which the caller gives back
            // through Release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because m_references is gone after the delete, while the
        // return value still needs it.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) {
            delete this;
            InterlockedDecrement(&g_objects);
        }
        return ULONG(left);
    }

    HRESULT STDMETHODCALLTYPE HrInit() override { return say("HrInit"); }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG done, ULONGLONG total) override
    {
        std::fprintf(stderr, "taskbar SetProgressValue %llu %llu\n", done, total);
        // Flushed at once so that the line is out before the call returns, even if the program
        // ends abruptly later.
        std::fflush(stderr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG flags) override
    {
        // The flags are printed as a decimal number: TBPF_NORMAL gives 2, TBPF_ERROR gives 4.
        std::fprintf(stderr, "taskbar SetProgressState %d\n", int(flags));
        std::fflush(stderr);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return S_OK; }

private:
    HRESULT say(const char* what)
    {
        std::fprintf(stderr, "taskbar %s\n", what);
        std::fflush(stderr);
        return S_OK;
    }
    // Starts at 1, the creator's own reference, which CreateInstance drops once QueryInterface has
    // taken one for the caller.
    LONG m_references = 1;
};

// Makes TaskbarSpy objects for COM. The one instance is a static object of the DLL, so it keeps no
// reference count and QueryInterface hands out the pointer without calling AddRef.
class SpyFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IClassFactory))) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Constant answers: the static factory is never deleted, whatever the balance of AddRef and
    // Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override
    {
        // Aggregation would need an inner object that delegates to the outer IUnknown, which
        // TaskbarSpy does not do.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* spy = new TaskbarSpy;
        // Counted before the Release below, which may already be the last one and lower the count
        // again.
        InterlockedIncrement(&g_objects);
        const HRESULT result = spy->QueryInterface(id, object);
        // On success the references go 1, 2, 1 and the caller owns the one left. If the interface
        // is refused they go 1, 0: the object deletes itself here and g_objects returns to its
        // former value.
        spy->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

SpyFactory g_factory;

} // namespace

// COM's way into the DLL: it asks here for the factory of a class, then calls CreateInstance on
// it. Just the taskbar list class is served.
STDAPI DllGetClassObject(REFCLSID id, REFIID requested, LPVOID* object)
{
    if (!IsEqualCLSID(id, __uuidof(TaskbarList)))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(requested, object);
}

STDAPI DllCanUnloadNow()
{
    // S_FALSE keeps the DLL loaded while an object lives, as its methods are code of this DLL.
    return g_objects == 0 ? S_OK : S_FALSE;
}
