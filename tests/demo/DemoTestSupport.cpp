/*
 * Talks to an HTTP server on the loopback address and runs child programs, so tests can check both
 * from outside. Get and Post build request text for Send, which passes it through Exchange and
 * ParseReplies and keeps the first reply. RunProcess and ChildProcess both start their program
 * through Spawn, which joins stdout and stderr in one pipe, and both turn the wait status into a
 * number with ExitCode. A refused connection, a failed spawn or a timeout shows up as -1, an empty
 * string or a reply with status 0.
 */
#include "tests/demo/DemoTestSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orv::demo::test {

namespace {

// The result borrows the buffers of texts, so texts must outlive it and stay unchanged.
// posix_spawn finds the end of argv and envp by the closing null pointer.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (auto& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Builds the child's environment from the inherited one, leaving out names that extra sets. With
// PATH=/x in extra, the inherited PATH entry is dropped, so the child does not see two values for
// one name.
std::vector<std::string> Environment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& x : extra)
            if (x.substr(0, x.find('=')) == name)
                replaced = true;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Returns the pid, or -1 with *readFd untouched. On success the caller owns *readFd and has to
// reap the child. argv must not be empty, since argv[0] is the program path; PATH is not searched.
int Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv, int* readFd)
{
    int fds[2];
    // Close-on-exec keeps the original pipe ends out of the child. The dup2 copies on descriptors
    // 1 and 2 do not inherit the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(extraEnv);
    auto argp = Pointers(args);
    auto envp = Pointers(env);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write end, or reading would never reach end of file after the
    // child exits.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }
    *readFd = fds[0];
    return pid;
}

// A normal exit gives 0 to 255 and a death by signal gives the negated signal number, so SIGKILL
// becomes -9.
int ExitCode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return -1;
}

}

int Connect(std::uint16_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string Exchange(std::uint16_t port, const std::string& request, int timeoutMs)
{
    const int fd = Connect(port);
    if (fd < 0)
        return {};
    std::size_t sent = 0;
    while (sent < request.size()) {
        // send may take only part of the data, hence the running offset. MSG_NOSIGNAL makes a
        // closed peer an error return instead of a SIGPIPE that would end the test program.
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;  // the server may refuse before it has read everything
        sent += std::size_t(n);
    }
    std::string answer;
    char chunk[8192];
    for (;;) {
        pollfd pfd { fd, POLLIN, 0 };
        // The timeout applies to each wait and not to the whole answer, so a server that keeps
        // trickling bytes can hold this loop longer than timeoutMs.
        if (poll(&pfd, 1, timeoutMs) <= 0)
            break;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        answer.append(chunk, std::size_t(n));
    }
    close(fd);
    return answer;
}

// Walks the raw bytes reply by reply, using Content-Length to find where the next one starts.
// Parsing stops at the first head that is unfinished or has another status line, and the replies
// gathered so far are returned.
std::vector<HttpReply> ParseReplies(const std::string& raw)
{
    std::vector<HttpReply> replies;
    std::size_t pos = 0;
    while (pos < raw.size()) {
        const std::size_t headEnd = raw.find("\r\n\r\n", pos);
        if (headEnd == std::string::npos)
            break;
        HttpReply reply;
        const std::string head = raw.substr(pos, headEnd - pos);
        std::size_t lineEnd = head.find("\r\n");
        const std::string statusLine = head.substr(0, lineEnd);
        if (statusLine.rfind("HTTP/1.1 ", 0) != 0 && statusLine.rfind("HTTP/1.0 ", 0) != 0)
            break;  // libsoup answers a request without a version in 1.0
        // The accepted prefixes are nine characters long, so atoi starts at the status code and
        // stops at the blank after it.
        reply.m_status = std::atoi(statusLine.c_str() + 9);
        while (lineEnd != std::string::npos) {
            const std::size_t next = head.find("\r\n", lineEnd + 2);
            // lineEnd points at the CRLF before the field. For "HTTP/1.1 200 OK\r\nA: b" it is 15,
            // so the field starts at 17 and, with no further CRLF, runs to the end of the head.
            const std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name)
                    c = char(std::tolower(static_cast<unsigned char>(c)));
                // A repeated field overwrites the earlier one, so the last value is kept.
                reply.m_headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            lineEnd = next;
        }
        // Without the field, the lookup adds an empty entry and the length becomes 0, so the next
        // reply is expected right after the head.
        const std::size_t length = std::strtoul(reply.m_headers["content-length"].c_str(), nullptr, 10);
        reply.m_body = raw.substr(headEnd + 4, length);
        pos = headEnd + 4 + length;
        replies.push_back(std::move(reply));
    }
    return replies;
}

HttpReply Send(std::uint16_t port, const std::string& request)
{
    auto replies = ParseReplies(Exchange(port, request));
    return replies.empty() ? HttpReply {} : replies.front();
}

// Connection: close matters here: Exchange reads until the server closes, and would otherwise sit
// out its timeout.
HttpReply Get(std::uint16_t port, const std::string& target)
{
    return Send(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

// The form is sent as given, so callers percent-encode it themselves. Its length is counted in
// bytes.
HttpReply Post(std::uint16_t port, const std::string& target, const std::string& form)
{
    return Send(port, "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(form.size()) + "\r\n\r\n" + form);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    ProcessResult result;
    int fd = -1;
    const int pid = Spawn(argv, extraEnv, &fd);
    if (pid < 0)
        return result;
    char chunk[4096];
    ssize_t n;
    // Drains the pipe to its end before waiting. Waiting first could hang on a child that blocks
    // because the pipe is full.
    while ((n = read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            result.m_output.append(chunk, std::size_t(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.m_exitCode = ExitCode(status);
    return result;
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv)
{
    m_pid = Spawn(argv, extraEnv, &m_fd);
    return m_pid > 0;
}

// Hands out buffered lines before reading more: after "a\nb" arrives it returns "a" and keeps "b"
// for the next call. An empty result can mean a blank line, a timeout or the end of output, and
// timeoutMs starts anew with each read.
std::string ChildProcess::ReadLine(int timeoutMs)
{
    for (;;) {
        const std::size_t lf = m_pending.find('\n');
        if (lf != std::string::npos) {
            std::string line = m_pending.substr(0, lf);
            m_pending.erase(0, lf + 1);
            return line;
        }
        pollfd pfd { m_fd, POLLIN, 0 };
        if (m_fd < 0 || poll(&pfd, 1, timeoutMs) <= 0)
            return {};
        char chunk[4096];
        const ssize_t n = read(m_fd, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        m_pending.append(chunk, std::size_t(n));
    }
}

// Waits without a time limit, so the signal has to be one that ends the child.
int ChildProcess::Stop(int signal)
{
    if (m_pid <= 0)
        return -1;
    kill(m_pid, signal);
    int status = 0;
    waitpid(m_pid, &status, 0);
    // Forgetting the pid makes a second Stop, or the destructor, leave alone a process that may
    // since have been given the same number.
    m_pid = -1;
    return ExitCode(status);
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0)
        Stop(SIGKILL);
    if (m_fd >= 0)
        close(m_fd);
}

ScratchDir::ScratchDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orvessa-demo-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place. If it fails, m_path stays empty and the
    // destructor removes nothing.
    if (mkdtemp(pattern.data()))
        m_path = pattern;
}

ScratchDir::~ScratchDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchDir::Write(const std::string& name, const std::string& content) const
{
    const std::string path = m_path + "/" + name;
    // The temporary stream is closed at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// A file that cannot be opened reads as an empty string.
std::string ScratchDir::Read(const std::string& name) const
{
    std::ifstream in(m_path + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}
