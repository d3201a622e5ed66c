#pragma once
// GLib callbacks may still arrive after the C++ object that asked for them
// is gone (a D-Bus reply in flight, a name watch being torn down). They get a
// token instead of `this`; the object clears the token when it dies.
// Main-context thread only.
#include <memory>

namespace orv {

template <typename T>
class CLifeGuard {
public:
    explicit CLifeGuard(T* self)
        : m_state(std::make_shared<State>(State {self}))
    {
    }
    ~CLifeGuard() { m_state->self = nullptr; }
    CLifeGuard(const CLifeGuard&) = delete;
    CLifeGuard& operator=(const CLifeGuard&) = delete;

    // A token for one registration: free it with Free (a GDestroyNotify).
    void* NewToken() const { return new std::shared_ptr<State>(m_state); }
    static void Free(void* token) { delete static_cast<std::shared_ptr<State>*>(token); }
    // The object, or null once it is gone.
    static T* From(void* token) { return (*static_cast<std::shared_ptr<State>*>(token))->self; }

private:
    struct State {
        T* self;
    };
    std::shared_ptr<State> m_state;
};

} // namespace orv
