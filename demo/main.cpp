// orvessa-demo: the game site the client runs against by default, on 127.0.0.1.
//   orvessa-demo [--port N] [--key K] [--update-version V] [--sign-key FILE] [--tamper]
//                [--update-package FILE] [--package-delay-ms N] [--silent-userinfo]
// The key of the game address comes from --key, else ORVESSA_DEMO_KEY, else
// the build's default. Every request is logged on stdout, one line each.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <string>
#include <string_view>

#include "demo/DemoSite.h"
#include "demo/DemoText.h"
#include "demo/HttpServer.h"

using namespace orv::demo;

namespace {

// Writes to stdout when help was asked for and to stderr after an unknown option, so the error
// text stays out of piped output. The text is a format string with the port as its one argument: a
// literal percent sign added here must be doubled.
void Usage(FILE* out)
{
    std::fprintf(out,
        "usage: orvessa-demo [--port N] [--key KEY] [--update-version V] [--sign-key FILE] [--tamper]\n"
        "                    [--update-package FILE] [--package-delay-ms N] [--silent-userinfo]\n"
        "  --port N            port on 127.0.0.1 (default %d; 0 picks a free one)\n"
        "  --key KEY           key of the signed game address (default: ORVESSA_DEMO_KEY, else the build's)\n"
        "  --update-version V  version the version file announces (default 1.0.0.1: no update)\n"
        "  --sign-key FILE     minisign secret key of the update package\n"
        "  --tamper            serve a changed package under the original signature\n"
        "  --update-package F  serve the program F as the package (default: an update script)\n"
        "  --package-delay-ms N  answer the package only after N ms (0 to 60000)\n"
        "  --silent-userinfo   the signed game-address endpoint never answers (holds the connection)\n",
        ORVESSA_DEMO_PORT);
}

std::mutex g_logMutex;

// Handed to the server as its logger and also called by main, so the lock keeps lines from
// different threads whole and their time stamps in order.
void LogLine(const std::string& line)
{
    std::lock_guard lock(g_logMutex);
    char stamp[16];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // The line is an argument and not the format, so percent signs in it print as they are.
    std::printf("[%s] %s\n", stamp, line.c_str());
    // A piped stdout is fully buffered: without the flush, lines would show up late.
    std::fflush(stdout);
}

}

// Exit status is 2 for a bad command line, 1 when the site cannot come up, and 0 after help or a
// stop signal.
int main(int argc, char** argv)
{
    DemoSiteOptions options;
    options.m_signKeyFile = ORVESSA_DEMO_SIGN_KEY;
    long port = ORVESSA_DEMO_PORT;
    bool keyGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it as an option. Whatever follows is taken, even another option: "--key --tamper"
        // makes the key "--tamper". With nothing left it ends the program, so callers need no null
        // check.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvessa-demo: %s needs a value\n", argv[i]);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--port") {
            const auto parsed = ParseDecimal(value());
            // The range must be checked before the port is narrowed to 16 bits for Listen: 65536
            // would become 0 there and pick a free port.
            if (!parsed || *parsed < 0 || *parsed > 65535) {
                std::fprintf(stderr, "orvessa-demo: --port takes a number from 0 to 65535\n");
                return 2;
            }
            port = long(*parsed);
        } else if (arg == "--key") {
            options.m_key = value();
            // Kept apart from the value, so an empty key given on the command line still wins over
            // the environment and the default.
            keyGiven = true;
        } else if (arg == "--update-version") {
            options.m_updateVersion = value();
        } else if (arg == "--sign-key") {
            options.m_signKeyFile = value();
        } else if (arg == "--update-package") {
            options.m_packageFile = value();
        } else if (arg == "--package-delay-ms") {
            const auto parsed = ParseDecimal(value());
            if (!parsed || *parsed < 0 || *parsed > 60000) {
                std::fprintf(stderr, "orvessa-demo: --package-delay-ms takes a number from 0 to 60000\n");
                return 2;
            }
            options.m_packageDelayMs = int(*parsed);
        } else if (arg == "--tamper") {
            options.m_tamper = true;
        } else if (arg == "--silent-userinfo") {
            options.m_silentUserInfo = true;
        } else if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "orvessa-demo: unknown option %s\n", argv[i]);
            Usage(stderr);
            return 2;
        }
    }
    if (!keyGiven) {
        const char* fromEnvironment = std::getenv("ORVESSA_DEMO_KEY");
        // A variable that is set but empty counts as unset and falls through to the build's key.
        options.m_key = fromEnvironment && *fromEnvironment ? fromEnvironment : ORVESSA_DEMO_DEFAULT_KEY;
    }

    // SIGINT and SIGTERM are taken by the main thread alone (sigwait), so
    // every thread the server starts inherits them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A signal that arrives during startup stays pending and is picked up by sigwait below, so it
    // too ends the program through the orderly stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared before the server because the handler holds a reference to it: locals are destroyed
    // in reverse order, so the server goes first.
    DemoSite site(std::move(options));
    HttpServer server([&site](const HttpRequest& request) { return site.Handle(request); }, LogLine);
    std::string error;
    if (!server.Listen(std::uint16_t(port), &error)) {
        std::fprintf(stderr, "orvessa-demo: %s\n", error.c_str());
        return 1;
    }
    // Comes after Listen, since with port 0 the real number is known only then, and before Start,
    // so no request reaches a site that is not prepared.
    if (!site.Prepare(server.Port(), &error)) {
        std::fprintf(stderr, "orvessa-demo: %s\n", error.c_str());
        return 1;
    }
    if (!server.Start()) {
        std::fprintf(stderr, "orvessa-demo: cannot start serving\n");
        return 1;
    }
    LogLine("orvessa-demo listening on " + site.BaseUrl() + "/");

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Held answers go out before Stop, which ends the connections they would travel on.
    site.Release();
    server.ReleaseHeld();
    server.Stop();
    LogLine("orvessa-demo stopped");
    return 0;
}
