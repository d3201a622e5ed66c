// One client per program and player on a real session bus: this process
// holds the client, and other processes (this same program, started again
// as a bare later start) hand themselves over to it or run on their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <glib.h>

#include "framework/Platform.h"
#include "framework/core/Text.h"
#include "framework/gtk/CGtkInstance.h"
#include "framework/system/BusName.h"
#include "tests/gtk/TrayTestSupport.h"

namespace {

constexpr const char* kChildRole = "ORVESSA_TEST_LATER_START";
constexpr int kExitFirst = 11;
constexpr int kExitAlone = 12;

// A later start: "program|player|address" in the environment. It claims the
// client as the program does, and its exit status tells the role it got
// (0 for a start handed over, as the program ends then).
[[maybe_unused]] const bool g_child = [] {
    const char* request = std::getenv(kChildRole);
    if (!request) return false;
    const std::string text = request;
    const std::size_t a = text.find('|'), b = text.find('|', a + 1);
    orv::gtk::CGtkInstance instance;
    const orv::InstanceRole role =
        instance.Claim(orv::ClientBusName(orv::Utf8ToWide(text.substr(0, a)), orv::Utf8ToWide(text.substr(a + 1, b - a - 1))),
                       orv::Utf8ToWide(text.substr(b + 1)), nullptr);
    std::_Exit(role == orv::InstanceRole::Later ? 0 : role == orv::InstanceRole::First ? kExitFirst : kExitAlone);
}();

// Starts this program as a later start and runs the main loop (the holder
// answers from it) until that ends; its exit status.
int StartAgain(const std::string& program, const std::string& player, const std::string& address,
               const char* sessionBus = nullptr)
{
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return -1;
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, kChildRole, (program + "|" + player + "|" + address).c_str(), TRUE);
    if (sessionBus) env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", sessionBus, TRUE);
    gchar* argv[] = {self, nullptr};
    GPid pid = 0;
    const bool spawned = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, nullptr);
    g_strfreev(env);
    if (!spawned) return -1;
    struct Ended {
        bool done = false;
        int status = -1;
    } ended;
    g_child_watch_add(pid, [](GPid child, gint status, void* data) {
        auto* e = static_cast<Ended*>(data);
        e->status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        e->done = true;
        g_spawn_close_pid(child);
    }, &ended);
    if (!orv::test::WaitUntil([&] { return ended.done; }, 60000)) return -2;
    return ended.status;
}

} // namespace

TEST(OneClient, LaterStartsOfThePlayerHandThemselvesOverOthersRunTheirOwn)
{
    std::vector<std::wstring> heard;
    ASSERT_EQ(orv::Platform().ClaimInstance(L"Trò chơi", L"", L"", [&](const std::wstring& a) { heard.push_back(a); }),
              orv::InstanceRole::First);

    struct Case {
        const char* what;
        std::string program, player, address;
        int status;
        std::vector<std::wstring> heard; // what the holder hears of it
    };
    const Case cases[] = {
        {"game address", "Trò chơi", "", "http://127.0.0.1/user/play/?acc=bob&x=1|2", 0,
         {L"http://127.0.0.1/user/play/?acc=bob&x=1|2"}},
        {"plain start", "Trò chơi", "", "", 0, {L""}},
        {"another account", "Trò chơi", "alice", "", kExitFirst, {}},
        {"another program", "Orvessa", "", "", kExitFirst, {}},
        {"no session bus", "Trò chơi", "", "", kExitAlone, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        const bool noBus = std::string(c.what) == "no session bus";
        EXPECT_EQ(StartAgain(c.program, c.player, c.address, noBus ? "unix:path=/nonexistent/bus" : nullptr), c.status);
        orv::test::Settle(50);
        EXPECT_EQ(heard, c.heard);
    }

    // A name held by a process that does not take the request: the start runs on its own.
    GDBusConnection* stray = orv::test::NewBusConnection();
    ASSERT_NE(stray, nullptr);
    bool owned = false;
    const guint own = g_bus_own_name_on_connection(
        stray, orv::ClientBusName(L"Stray", L"").c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, void* flag) { *static_cast<bool*>(flag) = true; }, nullptr, &owned, nullptr);
    ASSERT_TRUE(orv::test::WaitUntil([&] { return owned; }));
    EXPECT_EQ(StartAgain("Stray", "", "http://127.0.0.1/"), kExitAlone);
    g_bus_unown_name(own);
    g_dbus_connection_close_sync(stray, nullptr, nullptr);
    g_object_unref(stray);

    // Given up at exit: the next start runs a client of its own.
    orv::Platform().ReleaseInstance();
    heard.clear();
    EXPECT_EQ(StartAgain("Trò chơi", "", "http://127.0.0.1/"), kExitFirst);
    EXPECT_TRUE(heard.empty());
}
