#pragma once
// The headless platform: a virtual clock with timers, an event loop that
// runs on it, one monitor, the stacking order of top-levels, scripted
// message boxes, and the pointer.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "framework/Platform.h"
#include "framework/sim/Sim.h"

namespace orv::sim {

class CSimNativeWindow;

class CSimPlatform : public IPlatform {
public:
    CSimPlatform();
    static CSimPlatform& Get();

    std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params,
                                                      INativeWindowDelegate* delegate) override;
    std::uint64_t NowMs() override { return m_now; }
    unsigned StartTimer(unsigned periodMs, std::function<void()> callback) override;
    void StopTimer(unsigned id) override;
    void Wake() override;
    void RunLoop() override;
    void QuitLoop() override { m_quit = true; }
    RECT GetPrimaryWorkArea() override { return m_workArea; }
    POINT GetCursorPos() override { return m_pointer; }
    unsigned DoubleClickTimeMs() override { return 500; }
    void SetAppID(const std::wstring& id) override { m_appId = id; }
    int RunDialog(const DialogTemplate& dialog, INativeWindow* owner) override;
    bool RegisterHotKey(int id, UINT modifiers, UINT vk, std::function<void()> pressed) override;
    void UnregisterHotKey(int id) override;
    std::unique_ptr<CBrowserControl> CreateBrowserControl(IBrowserEvents& events,
                                                          const BrowserOptions& options) override;
    InstanceRole ClaimInstance(const std::wstring& program, const std::wstring& player, const std::wstring& address,
                               std::function<void(const std::wstring& address)> onLaterStart) override;
    void ReleaseInstance() override;
    bool NetworkAvailable() override { return m_network; }
    unsigned WatchNetwork(std::function<void(bool available)> changed) override;
    void UnwatchNetwork(unsigned id) override { m_networkWatchers.erase(id); }
    // What the desktop reports; watchers hear of a change.
    void SetNetwork(bool available);

    // Clock.
    void RunPending();
    void AdvanceTime(unsigned ms);

    // Windows and stacking (bottom to top).
    void Add(CSimNativeWindow* w);
    void Remove(CSimNativeWindow* w);
    void ToTop(CSimNativeWindow* w);
    void Activate(CSimNativeWindow* w);
    CSimNativeWindow* TopAt(POINT screen) const;
    CSimNativeWindow* Active() const { return m_active; }

    // Input.
    void PointerTo(POINT screen);
    void Button(UINT message, POINT screen);
    void Key(UINT message, UINT vk, CSimNativeWindow* target);
    void LeaveAll();
    void SystemLoopStarted(CSimNativeWindow* w);

    int MessageBox(HWND owner, const CString& text, const CString& caption, UINT type);
    void Reset();

    RECT m_workArea;
    SIZE m_screen;
    int m_scale { 1 };               // of windows made from now on
    POINT m_pointer;
    std::wstring m_appId;
    std::deque<int> m_answers;
    std::vector<MessageBoxRecord> m_boxes;
    std::vector<DialogTemplate> m_dialogs;
    std::map<int, std::function<void()>> m_hotKeys;
    // The session's claimed clients: held by this process (a handler) or by
    // another one (the starts handed to it).
    struct Instance {
        std::function<void(const std::wstring&)> onLaterStart;
        std::vector<std::wstring> handed;
    };
    std::map<std::pair<std::wstring, std::wstring>, Instance> m_instances;
    bool m_sessionBus { true };
    std::vector<std::pair<std::wstring, std::wstring>> m_claimed;
    unsigned m_idleLimitMs { 2000 };
    // The program's id at each WarmUpWebEngine call since the last Reset.
    std::vector<std::wstring> m_webEngineWarmUps;
    bool m_network { true };
    std::map<unsigned, std::function<void(bool)>> m_networkWatchers;
    unsigned m_nextNetworkWatcher { 1 };

private:
    struct Timer {
        unsigned period = 0;
        std::uint64_t due = 0;
        std::uint64_t seq = 0;
        std::function<void()> callback;
    };
    bool FireNextDue(std::uint64_t limit);

    std::uint64_t m_now { 0 };
    std::map<unsigned, Timer> m_timers;
    unsigned m_nextTimer { 1 };
    std::uint64_t m_nextSeq { 0 };
    bool m_quit { false };
    std::mutex m_wakeLock;
    std::condition_variable m_wakeSignal;
    bool m_woken { false };

    std::vector<CSimNativeWindow*> m_stack;
    CSimNativeWindow* m_active { nullptr };
    CSimNativeWindow* m_underPointer { nullptr };
    CSimNativeWindow* m_grab { nullptr };       // implicit grab of a held button
    bool m_grabLeft { false };                  // the pointer left the grabbing window
    bool m_swallowRelease { false };            // the system loop takes the release
};

} // namespace orv::sim
