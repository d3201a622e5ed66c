#pragma once
// A temporary HOME with its own XDG folders while the object lives; the
// previous environment comes back afterwards and the folder is removed.
//
// The whole test process also runs under such a HOME (set up before the
// first test), so no test can reach the real one, and the configuration
// store's machine preparation points at a program path that does not exist.
#include <string>

namespace orv::test {

class ScopedTestHome {
public:
    ScopedTestHome();
    ~ScopedTestHome();
    ScopedTestHome(const ScopedTestHome&) = delete;
    ScopedTestHome& operator=(const ScopedTestHome&) = delete;

    const std::string& Root() const { return m_root; }
    std::string Home() const { return m_root + "/home"; }
    std::string ConfigHome() const { return Home() + "/.config"; }
    std::string DataHome() const { return Home() + "/.local/share"; }
    std::string Desktop() const { return Home() + "/Desktop"; }
    // The system-wide config folder (XDG_CONFIG_DIRS) of this home.
    std::string SystemConfig() const { return m_root + "/etc-xdg"; }

private:
    std::string m_root;
    struct Saved {
        const char* name;
        bool set;
        std::string value;
    };
    Saved m_saved[6];
};

// Writes a file (creating its folders); fails the test on error.
void WriteTextFile(const std::string& path, const std::string& text, unsigned mode = 0644);
std::string ReadTextFile(const std::string& path);
// Mode bits (07777) of a path, or -1.
int FileMode(const std::string& path);

} // namespace orv::test
