#pragma once
// Helpers of the demo site's tests: a raw HTTP client (so tests can send
// malformed and oversized requests), child processes, and a scratch folder.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orv::demo::test {

struct HttpReply {
    int m_status { 0 };
    std::map<std::string, std::string> m_headers;  // names lower-cased
    std::string m_body;
};

// A connected socket to 127.0.0.1:port, or -1.
int Connect(std::uint16_t port);
// Sends the bytes as they are, reads until the server closes (or timeoutMs
// passes), and returns the raw answer.
std::string Exchange(std::uint16_t port, const std::string& request, int timeoutMs = 5000);
// Every complete response in a raw answer, in order.
std::vector<HttpReply> ParseReplies(const std::string& raw);
HttpReply Send(std::uint16_t port, const std::string& request);
HttpReply Get(std::uint16_t port, const std::string& target);
HttpReply Post(std::uint16_t port, const std::string& target, const std::string& form);

struct ProcessResult {
    int m_exitCode { -1 };
    std::string m_output;  // stdout and stderr together
};
// Runs the program with these arguments (no shell) and the given extra environment.
ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});

// A child that keeps running: stdout is read line by line.
class ChildProcess {
public:
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {});
    // The next line of output, or empty after timeoutMs.
    std::string ReadLine(int timeoutMs);
    // Sends the signal and waits for the exit; returns the exit code (-signal when killed).
    int Stop(int signal);
    ~ChildProcess();

private:
    int m_pid { -1 };
    int m_fd { -1 };
    std::string m_pending;
};

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& content) const;
    std::string Read(const std::string& name) const;

private:
    std::string m_path;
};

}
