#pragma once
// A private HOME and XDG cache folder for one test, removed afterwards, so
// that no test reads or writes the real user's files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace orv::test {

class TempHome {
public:
    TempHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvessa-test-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        Save("HOME", m_home);
        Save("XDG_CACHE_HOME", m_cache);
        ::setenv("HOME", m_root.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        // Loopback test servers are never reached through a proxy.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    }
    ~TempHome()
    {
        Restore("HOME", m_home);
        Restore("XDG_CACHE_HOME", m_cache);
        std::error_code ec;
        // Folders a test made read-only must become writable to be removed.
        for (auto it = std::filesystem::recursive_directory_iterator(m_root, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_root, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& leaf) const { return m_root + "/" + leaf; }

    static void WriteFile(const std::string& path, const std::string& data)
    {
        std::ofstream(path, std::ios::binary) << data;
    }
    static std::optional<std::string> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static void Save(const char* name, std::optional<std::string>& slot)
    {
        if (const char* v = std::getenv(name)) slot = v;
    }
    static void Restore(const char* name, const std::optional<std::string>& slot)
    {
        if (slot) ::setenv(name, slot->c_str(), 1);
        else ::unsetenv(name);
    }

    std::string m_root;
    std::optional<std::string> m_home;
    std::optional<std::string> m_cache;
};

} // namespace orv::test
