#pragma once
// The scripting object a page reaches as window.external, and the values its
// calls carry. The host hands the object to the web view (GetExternal); the
// view offers its method names to the page and hands calls to Invoke.
//
// There is no COM here: an "interface" is an abstract class, QueryInterface
// hands out a pointer that lives exactly as long as the object answering it,
// and nothing is reference counted.
#include <optional>
#include <vector>

#include "framework/core/Types.h"

namespace orv {

// A value crossing window.external: an argument the page passed, or the answer
// the client gives back. Objects and functions arrive without their contents.
struct ExternalValue {
    enum class Kind { Undefined, Null, Boolean, Number, String, Object, Function };

    Kind kind { Kind::Undefined };
    bool boolean { false };
    double number { 0 };
    CString text;

    static ExternalValue Undefined() { return {}; }
    static ExternalValue Null() { return { Kind::Null, false, 0, {} }; }
    static ExternalValue Bool(bool value) { return { Kind::Boolean, value, 0, {} }; }
    static ExternalValue Number(double value) { return { Kind::Number, false, value, {} }; }
    static ExternalValue String(CString value) { return { Kind::String, false, 0, std::move(value) }; }
    static ExternalValue Object() { return { Kind::Object, false, 0, {} }; }
    static ExternalValue Function() { return { Kind::Function, false, 0, {} }; }

    // The text a string parameter receives: strings as they are, numbers and
    // booleans written out as script writes them; nothing for the other kinds.
    std::optional<CString> AsText() const;
};

} // namespace orv

// The interfaces a host object can be asked for.
enum class InterfaceId {
    IUnknown,
    IDispatch,
    IOleCommandTarget,
    IDocHostShowUI,
    IDocHostUIHandler,
    IDocHostUIHandler2,
    IInternetSecurityManager,
    IServiceProvider,
};

using REFIID = InterfaceId;
using REFGUID = InterfaceId;

constexpr REFIID IID_IUnknown = InterfaceId::IUnknown;
constexpr REFIID IID_IDispatch = InterfaceId::IDispatch;

class IUnknown {
public:
    virtual ~IUnknown() = default;
    // S_OK and the interface, or E_NOINTERFACE and null.
    virtual HRESULT QueryInterface(REFIID riid, void** ppvObject) = 0;
};

class IDispatch {
public:
    virtual ~IDispatch() = default;
    // The members a page may call, by name (matched exactly).
    virtual std::vector<CString> GetMemberNames() const = 0;
    // One call; the answer is what the page's call resolves to.
    virtual orv::ExternalValue Invoke(const CString& member, const std::vector<orv::ExternalValue>& args) = 0;
};
