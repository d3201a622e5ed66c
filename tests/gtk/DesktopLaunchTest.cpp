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
#include "config/DesktopEntries.h"
#include "config/Environment.h"
#include "framework/Platform.h"
#include "framework/system/Files.h"
#include "framework/shell/Shell.h"
#include "framework/core/Text.h"
#include "framework/gtk/GtkShell.h"
#include "tests/gtk/GtkTestSupport.h"

namespace {

std::string TempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvessa-gtk-XXXXXX";
    // mkdtemp replaces the six X characters inside pattern itself, so on success pattern holds the
    // name of the new folder. On failure the result is empty, which callers have to check before
    // they build paths from it.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

// Waits for a file that another process writes: up to 1000 rounds of 10 milliseconds, so about ten
// seconds. After that it tries to read the file anyway.
std::optional<std::string> WaitForFile(const std::string& path)
{
    for (int i = 0; i < 1000 && !orv::PathExists(path); ++i) {
        // Handles whatever is pending without blocking, so GIO work that depends on the main loop
        // can go on between the sleeps.
        while (g_main_context_iteration(nullptr, FALSE)) {}
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return orv::ReadWholeFile(path);
}

} // namespace

TEST(DesktopLaunch, TheProgramEntryStartsTheFileItNamesWhateverItsPath)
{
    const std::string root = TempFolder();
    // With an empty root the paths below would begin at the root of the file system.
    ASSERT_FALSE(root.empty());
    // The characters the entry format gives a meaning to. ("%" is written as
    // "%%" as the format asks, but GIO's loader looks the program up before
    // it undoes that, so a "%" in the path is left out here.)
    const std::string folder = root + "/Trò chơi $HOME `id` \"q\" back\\slash";
    const std::string program = folder + "/Orvessa";
    const std::string record = root + "/started";
    ASSERT_TRUE(orv::MakeDirectories(folder, 0700));
    // The script writes its own path, $0, into the record. The record then shows which file was
    // started and under exactly which name.
    ASSERT_TRUE(orv::ReplaceFileAtomically(program, "#!/bin/sh\nprintf '%s' \"$0\" > '" + record + "'\n", 0755));

    const std::string entry = root + "/Orvessa.desktop";
    ASSERT_TRUE(CreateProgramEntry(orv::Utf8ToWide(entry), L"Orvessa", orv::Utf8ToWide(program), L"",
                                   orv::Utf8ToWide(folder)));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(g_app_info_get_name(G_APP_INFO(info)), "Orvessa");
    GError* error = nullptr;
    // Started with no files and no launch context; the error text is printed only if the launch
    // fails.
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(info);
    // The path must come through unchanged. Had $HOME been expanded, `id` been run or the quotes
    // been lost, another path would have been looked up.
    EXPECT_EQ(WaitForFile(record), program);
    std::filesystem::remove_all(root);
}

TEST(DesktopLaunch, TheSiteEntryCarriesTheAddressAndName)
{
    const std::string root = TempFolder();
    const std::string entry = root + "/site.desktop";
    // The C++ literal holds one backslash before the x. A key file uses the backslash as its
    // escape character, so it has to be escaped on writing to read back as one.
    const CString url = L"http://127.0.0.1:18473/?a=1&b=\\x";
    // The name begins with a space on purpose: a key file parser drops plain spaces after the
    // equals sign, so this one survives only if it is written as an escape.
    ASSERT_TRUE(CreateLinkEntry(orv::Utf8ToWide(entry), L" Trang chủ Orvessa", url, L"/icons/Orvessa.png"));
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr));
    auto get = [&](const char* key) {
        gchar* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
        // A missing key gives a visible word, so it can't be confused with a key whose value is
        // empty.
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
    // The test writes a handler entry and replaces mimeapps.list in these folders, so both must be
    // set and should belong to a temporary home.
    ASSERT_TRUE(dataHome && configHome) << "runs under run-under-xvfb.sh with a temporary HOME";
    const std::string root = TempFolder();
    const std::string record = root + "/opened";
    const std::string handler = root + "/handler.sh";
    // "$*" joins all the arguments with spaces. An address that arrived in two parts would be
    // recorded with a space in it and would not match.
    ASSERT_TRUE(orv::ReplaceFileAtomically(handler, "#!/bin/sh\nprintf '%s' \"$*\" > '" + record + "'\n", 0755));
    const std::string apps = std::string(dataHome) + "/applications";
    ASSERT_TRUE(orv::MakeDirectories(apps, 0700));
    // This entry declares the handler for the orvtest scheme, and %u asks for a single address.
    ASSERT_TRUE(orv::ReplaceFileAtomically(apps + "/orvessa-test-handler.desktop",
                                           "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + handler +
                                               " %u\nMimeType=x-scheme-handler/orvtest;\nNoDisplay=true\n",
                                           0644));
    ASSERT_TRUE(orv::MakeDirectories(configHome, 0700));
    // Makes that entry the default for the scheme, so the opener has a definite program to choose.
    ASSERT_TRUE(orv::ReplaceFileAtomically(std::string(configHome) + "/mimeapps.list",
                                           "[Default Applications]\nx-scheme-handler/orvtest=orvessa-test-handler.desktop\n",
                                           0644));

    // From here OpenUrl goes through the GTK opener, until it is set back to null at the end so
    // that later tests don't inherit it.
    orv::gtk::InstallUrlOpener();
    const std::string marker = root + "/pwned";
    // The characters &, $ and the brackets mean something to a shell, so the address arrives whole
    // only if no shell interprets it on the way.
    const std::string address = "orvtest://open/?a=1&b=$(touch%20" + marker + ")";
    OpenUrl(orv::Utf8ToWide(address));
    // Compared character for character: a cut at & or an expanded $(...) would give a different
    // record.
    EXPECT_EQ(WaitForFile(record), address);
    EXPECT_FALSE(orv::PathExists(marker));
    orv::SetUrlOpener(nullptr);
    std::filesystem::remove_all(root);
}

TEST(DesktopLaunch, TheProgramsWindowsCarryTheClassItsEntryNames)
{
    const std::string root = TempFolder();
    const std::string entry = root + "/Orvessa.desktop";
    const CString appId = ClientAppID(L"Orvessa");
    ASSERT_TRUE(CreateProgramEntry(orv::Utf8ToWide(entry), L"Orvessa", L"/usr/bin/true", L"", L"", appId));
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr);
    // The getter gives null when the entry has no such key, and a std::string can't be made from
    // null. The text is copied here because it belongs to info, which is released next.
    const std::string wmClass = g_desktop_app_info_get_startup_wm_class(info) ?: "";
    g_object_unref(info);
    EXPECT_EQ(wmClass, "Lunvale.Orvessa.1");

    // A window of the program as the platform makes it, after the start-up sets the id.
    orv::Platform().SetAppID(appId);
    // The window needs a delegate to report to, but this test only reads a property, so each event
    // is ignored.
    struct Quiet : orv::INativeWindowDelegate {
        void OnNativeMouse(UINT, POINT, UINT) override {}
        void OnNativeMouseLeave() override {}
        bool OnNativeKey(UINT, UINT, bool) override { return false; }
        void OnNativeBoundsChanged(const RECT&) override {}
        void OnNativeStateChanged(bool, bool) override {}
        void OnNativeCloseRequest() override {}
        void OnNativeFocusChanged(bool) override {}
        void OnNativeCaptureLost() override {}
    } delegate;
    orv::NativeWindowParams params {RECT {10, 10, 210, 110}, L"Orvessa"};
    auto window = orv::Platform().CreateNativeWindow(params, &delegate);
    window->Show(false);
    GtkWidget* widget = GTK_WIDGET(window->NativeHandle());
    // The X window exists only once the widget is realized; before that there is nothing to read
    // the property from.
    ASSERT_TRUE(orv::gtktest::PumpUntil([&] { return gtk_widget_get_realized(widget); }));
    GdkAtom type {};
    gint format = 0, length = 0;
    guchar* data = nullptr;
    // GDK_NONE accepts a property of whatever type, and FALSE leaves it in place after reading.
    // The returned data belongs to the caller and is freed below.
    ASSERT_TRUE(gdk_property_get(gtk_widget_get_window(widget), gdk_atom_intern_static_string("WM_CLASS"),
                                 GDK_NONE, 0, 1024, FALSE, &type, &format, &length, &data));
    // Instance and class, each ended by a NUL; docks match either against StartupWMClass.
    const std::string hint(reinterpret_cast<const char*>(data), std::size_t(length));
    g_free(data);
    // The same id is expected for both halves: 17 characters and a NUL, twice, so 36 bytes.
    EXPECT_EQ(hint, wmClass + '\0' + wmClass + '\0');
    window.reset();
    std::filesystem::remove_all(root);
}

TEST(DesktopLaunch, TrustingALauncherIsSilentWithoutAMetadataStore)
{
    const std::string root = TempFolder();
    const std::string entry = root + "/Orvessa.desktop";
    ASSERT_TRUE(CreateProgramEntry(orv::Utf8ToWide(entry), L"Orvessa", L"/usr/bin/true", L"", L""));
    // Kept to show later that marking the launcher doesn't touch its contents.
    const std::string before = *orv::ReadWholeFile(entry);
    // Where GIO keeps metadata the mark reads back; where it cannot, nothing changes.
    if (orv::gtk::SetTrustedMetadata(entry)) {
        // The mark is read back through GIO rather than from the file, as metadata attributes are
        // stored apart from it.
        GFile* file = g_file_new_for_path(entry.c_str());
        GFileInfo* info = g_file_query_info(file, "metadata::trusted", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(g_file_info_get_attribute_string(info, "metadata::trusted"), "true");
        g_object_unref(info);
        g_object_unref(file);
    }
    // Checked whether or not the mark could be set: the file must be the same byte for byte.
    EXPECT_EQ(orv::ReadWholeFile(entry), before);
    // A file that doesn't exist must give a plain false.
    EXPECT_EQ(orv::gtk::SetTrustedMetadata(root + "/missing.desktop"), false);
    std::filesystem::remove_all(root);
}
