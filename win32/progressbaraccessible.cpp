/*
 * Gives a progress bar an accessible object that reports its position as a percentage and its role
 * as a progress bar. A subclass procedure catches the bar's WM_GETOBJECT, creates the system's
 * standard object and wraps it in a BarAccessible, which answers those two questions for the bar
 * itself and forwards the others. The wrapper is reference counted and owns the standard object.
 * The percentage is read from the bar at each question, so no copy of it can go stale.
 */
#include "progressbaraccessible.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>

namespace {

// Together with the procedure's address this identifies the subclass, so setting and removing it
// must use the same value.
constexpr UINT_PTR kSubclassId = 1;

// Counts from the lower limit and drops the fraction: position 50 in a range of 0 to 200 gives "25
// %", and 2 of 3 gives "66 %".
std::wstring percentOf(HWND bar)
{
    PBRANGE range{};
    SendMessageW(bar, PBM_GETRANGE, FALSE, LPARAM(&range));
    // Widened to 64 bits, as the position times 100 could overflow 32 bits in a large range.
    const long long position = static_cast<long long>(SendMessageW(bar, PBM_GETPOS, 0, 0)) - range.iLow;
    const long long span = static_cast<long long>(range.iHigh) - range.iLow;
    // An empty range reads as 0 % and avoids a division by zero.
    const long long percent = span <= 0 ? 0 : position * 100 / span;
    return std::to_wstring(percent) + L" %";
}

// The standard object, answering for the bar itself with its value; every
// other question goes to the standard object as it is.
class BarAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to the standard object without adding one; Release gives
    // it back at the end.
    BarAccessible(HWND bar, IAccessible* standard)
        : m_bar(bar)
        , m_standard(standard)
    {
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three. Any other interface is refused and not passed on, since the standard object would
        // hand out a pointer that bypasses this wrapper.
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch))
            || IsEqualIID(id, __uuidof(IAccessible))) {
            *object = static_cast<IAccessible*>(this);
            // The caller receives a reference of its own and must release it.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // Works on the returned count, not on the member: after the decrement another holder may
        // release the object, and after the delete the member is gone.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) {
            // The last reference also gives up the standard object, which must stay usable until
            // then because the methods forward to it.
            m_standard->Release();
            delete this;
        }
        return ULONG(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_standard->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_standard->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return m_standard->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* wrong) override
    {
        // Forwarded with the results and error codes unchanged, like the other plain forwards in
        // this class.
        return m_standard->Invoke(member, id, locale, flags, parameters, result, exception, wrong);
    }

    // IAccessible: the value is the bar's own; the rest is the standard object's.
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        if (!value)
            return E_POINTER;
        // CHILDID_SELF means the bar; any other child, or an id of another type, is the standard
        // object's to answer or reject.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
            return m_standard->get_accValue(child, value);
        *value = SysAllocString(percentOf(m_bar).c_str());
        // The string belongs to the caller, who frees it with SysFreeString; a null here means the
        // allocation failed.
        return *value ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!role)
            return E_POINTER;
        // The same test as for the value, so both answers cover the bar itself and nothing else.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
            return m_standard->get_accRole(child, role);
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_PROGRESSBAR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_standard->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return m_standard->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return m_standard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        return m_standard->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        return m_standard->get_accDescription(child, text);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return m_standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return m_standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return m_standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return m_standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_standard->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return m_standard->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return m_standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override { return m_standard->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return m_standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return m_standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override
    {
        return m_standard->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return m_standard->accDoDefaultAction(child); }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override { return m_standard->put_accName(child, name); }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return m_standard->put_accValue(child, value);
    }

private:
    // Private, so that the object cannot be put on the stack or deleted from outside; it ends
    // through Release.
    ~BarAccessible() = default;

    // Not owned: the window may be destroyed while a client still holds this object.
    HWND m_bar;
    IAccessible* m_standard;
    // Starts at one for the creator, whose Release in barProcedure balances it.
    LONG m_references = 1;
};

LRESULT CALLBACK barProcedure(HWND bar, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    // Compared as 32-bit values, because the object id is negative and the upper half of a 64-bit
    // lParam may or may not carry its sign.
    if (message == WM_GETOBJECT && LONG(lParam) == LONG(OBJID_CLIENT)) {
        IAccessible* standard = nullptr;
        // If no standard object can be made, the message falls through to the default handling
        // below.
        if (SUCCEEDED(CreateStdAccessibleObject(bar, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&standard)))
            && standard) {
            BarAccessible* accessible = new BarAccessible(bar, standard);
            // Turns the object into the message's result and holds it by its own reference for the
            // client; wParam is passed on as it came with the message.
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, accessible);
            // Drops the creator's reference. If LresultFromObject failed and kept none, this frees
            // both objects.
            accessible->Release();
            return result;
        }
    }
    // A subclass must be taken off before its window is gone; the message still goes on to the bar
    // afterwards.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(bar, barProcedure, kSubclassId);
    return DefSubclassProc(bar, message, wParam, lParam);
}

} // namespace

void giveTheBarItsValue(HWND bar)
{
    // Calling this again for the same bar adds no second layer, as the procedure and id are the
    // same. It must run on the thread that owns the bar.
    SetWindowSubclass(bar, barProcedure, kSubclassId, 0);
}
