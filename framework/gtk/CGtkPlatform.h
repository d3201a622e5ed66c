/*
 * Declares the GTK implementation of IPlatform along with the state its callbacks share. The maps
 * and m_quitEarly have no lock and belong to the main thread; Wake is the entry point for other
 * threads, and its flag is atomic for that reason. GLib callbacks are static functions that get
 * the object or a Timer as their data pointer, so the platform has to stay at one address and undo
 * its registrations when it is destroyed.
 */
#pragma once
// The GTK platform: the GLib main loop with its timers, a thread-safe wake
// for posted messages (an idle source on the default main context), the
// monitors' work areas, modal dialogs and message boxes.
#include <atomic>
#include <functional>
#include <map>

#include <gio/gio.h>
#include <glib.h>

#include "framework/Platform.h"
#include "framework/gtk/CGtkInstance.h"

namespace orv::gtk {

class CGtkPlatform : public IPlatform {
public:
    CGtkPlatform() = default;
    ~CGtkPlatform() override;

    std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params,
                                                      INativeWindowDelegate* delegate) override;
    std::uint64_t NowMs() override;
    unsigned StartTimer(unsigned periodMs, std::function<void()> callback) override;
    void StopTimer(unsigned id) override;
    void Wake() override;
    void RunLoop() override;
    void QuitLoop() override;
    RECT GetPrimaryWorkArea() override;
    POINT GetCursorPos() override;
    unsigned DoubleClickTimeMs() override;
    void SetAppID(const std::wstring& id) override;
    int RunDialog(const DialogTemplate& dialog, INativeWindow* owner) override;
    std::unique_ptr<CBrowserControl> CreateBrowserControl(IBrowserEvents& events,
                                                          const BrowserOptions& options) override;
    bool RegisterHotKey(int id, UINT modifiers, UINT vk, std::function<void()> pressed) override;
    void UnregisterHotKey(int id) override;
    InstanceRole ClaimInstance(const std::wstring& program, const std::wstring& player, const std::wstring& address,
                               std::function<void(const std::wstring& address)> onLaterStart) override;
    void ReleaseInstance() override;
    bool NetworkAvailable() override;
    unsigned WatchNetwork(std::function<void(bool available)> changed) override;
    void UnwatchNetwork(unsigned id) override;

    // Static because InitBackEnd installs it as a plain handler, without a platform object.
    static int MessageBox(HWND owner, const CString& text, const CString& caption, UINT type);

private:
    // What one GLib source carries. It is owned by that source and deleted along with it, not by
    // m_timers.
    struct Timer {
        CGtkPlatform* platform = nullptr;
        unsigned id = 0;
        std::function<void()> callback;
    };
    static gboolean OnTimer(gpointer data);
    static gboolean OnWake(gpointer data);
    static void OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer data);

    std::map<unsigned, guint> m_timers;  // id -> GLib source
    unsigned m_nextTimer { 1 };
    // True from the first Wake until OnWake runs, so a burst of calls adds a single idle source.
    std::atomic<bool> m_wakePending { false };
    // Set by QuitLoop when no gtk_main is running, and consumed by the next RunLoop.
    bool m_quitEarly { false };
    CGtkInstance m_instance;
    // GNetworkMonitor's "network-changed" handler, connected while anyone watches.
    gulong m_networkHandler { 0 };
    // Keyed by the id that WatchNetwork returned. Ids count upwards and are not reused when a
    // watcher leaves.
    std::map<unsigned, std::function<void(bool)>> m_networkWatchers;
    unsigned m_nextNetworkWatcher { 1 };
};

} // namespace orv::gtk
