// The desktop entries and the URL opener, read and run by GIO itself: what
// a desktop does with them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <thread>

#include "common/OpenUrl.h"
#include "config/Environment.h"
#include "framework/system/Files.h"
#include "framework/shell/Shell.h"
#include "framework/core/Text.h"
#include "framework/gtk/GtkShell.h"

namespace {

std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvessa-gtk-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::optional<std::string> WaitForFile(const std::string& path)
{
    for (int i = 0; i < 1000 && !orv::PathExists(path); ++i) {
        while (g_main_context_iteration(nullptr, FALSE)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return orv::ReadWholeFile(path);
}

} // namespace

TEST(DesktopLaunch, TheProgramEntryStartsTheFileItNamesWhateverItsPath)
{
    const std::string root = TempFolder();
    ASSERT_FALSE(root.empty());
    // The characters the entry format gives a meaning to. ("%" is written as
    // "%%" as the format asks, but GIO's loader looks the program up before
    // it undoes that, so a "%" in the path is left out here.)
    const std::string folder = root + "/Trò chơi $HOME `id` \"q\" back\\slash";
    const std::string program = folder + "/Orvessa";
    const std::string record = root + "/started";
    ASSERT_TRUE(orv::MakeDirectories(folder, 0700));
    ASSERT_TRUE(orv::ReplaceFileAtomically(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + record + "'\n", 0755));

    const std::string entry = root + "/Orvessa.desktop";
    ASSERT_TRUE(CreateProgramEntry(orv::Utf8ToWide(entry), L"Orvessa", orv::Utf8ToWide(program), L"",
                                   orv::Utf8ToWide(folder)));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Orvessa");
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(info);
    EXPECT_EQ(WaitForFile(record), program);
    std::filesystem::remove_all(root);
}

TEST(DesktopLaunch, TheSiteEntryCarriesTheAddressAndName)
{
    const std::string root = TempFolder();
    const std::string entry = root + "/site.desktop";
    const CString url = L"http://127.0.0.1:18473/?a=1&b=\\x";
    ASSERT_TRUE(CreateLinkEntry(orv::Utf8ToWide(entry), L" Trang chủ Orvessa", url, L"/icons/Orvessa.png"));
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    auto get = [&](const char* key) {
        gchar* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
        std::string text = value ? value : "<none>";
        g_free(value);
        return text;
    };
    EXPECT_EQ(get("Type"), "Link");
    EXPECT_EQ(get("URL"), orv::WideToUtf8(url));
    EXPECT_EQ(get("Name"), " Trang chủ Orvessa");
    EXPECT_EQ(get("Icon"), "/icons/Orvessa.png");
    g_key_file_free(file);
    std::filesystem::remove_all(root);
}

TEST(DesktopLaunch, OpenUrlReachesTheDefaultHandlerAsOneAddress)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(dataHome && configHome) << "runs under run-under-xvfb.sh with a temporary HOME";
    const std::string root = TempFolder();
    const std::string record = root + "/opened";
    const std::string handler = root + "/handler.sh";
    ASSERT_TRUE(orv::ReplaceFileAtomically(handler, "#!/bin/sh\nprintf '%s' \"$*\" > '" + record + "'\n", 0755));
    const std::string apps = std::string(dataHome) + "/applications";
    ASSERT_TRUE(orv::MakeDirectories(apps, 0700));
    ASSERT_TRUE(orv::ReplaceFileAtomically(apps + "/orvessa-test-handler.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + handler +
                                               " %u\nMimeType=x-scheme-handler/orvtest;\nNoDisplay=true\n",
                                           0644));
    ASSERT_TRUE(orv::MakeDirectories(configHome, 0700));
    ASSERT_TRUE(orv::ReplaceFileAtomically(std::string(configHome) + "/mimeapps.list",
                                           "[Default Applications]\nx-scheme-handler/orvtest=orvessa-test-handler.desktop\n",
                                           0644));

    orv::gtk::InstallUrlOpener();
    const std::string marker = root + "/pwned";
    const std::string address = "orvtest://open/?a=1&b=$(touch%20" + marker + ")";
    OpenUrl(orv::Utf8ToWide(address));
    EXPECT_EQ(WaitForFile(record), address);
    EXPECT_FALSE(orv::PathExists(marker));
    orv::SetUrlOpener(nullptr);
    std::filesystem::remove_all(root);
}
