#pragma once
// One HTTP(S) GET through libsoup, with the session settings of the web
// engine's: the desktop's proxy resolver, the system's certificate store,
// certificates verified. Used by Internet.cpp; callers use Internet.h.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/system/Internet.h"

namespace orv::http {

struct Request {
    std::string url;
    int fd = -1;                   // the body goes to this file, or else to *body
    std::string* body = nullptr;
    std::uint64_t maxBytes = 0;    // a longer body ends the transfer (TooLarge)
    bool noCache = false;          // Pragma / Cache-Control no-cache
    std::string userAgent = "Orvessa";
    std::string caFile;            // trusted certificates instead of the system's (tests)
    long totalTimeoutMs = 0;       // 0: none
    long connectTimeoutMs = 0;     // until the connection stands (proxy and TLS included); 0: none
    long lowSpeedBytes = 0;        // a transfer under this many bytes per second...
    long lowSpeedSeconds = 0;      // ...for this long fails; 0: no such limit
    const CancelCheck* cancel = nullptr;
};

enum class End {
    Ok,        // the whole body arrived
    Failed,    // no connection, TLS refused, reset, cut short, local write failed
    TimedOut,  // totalTimeoutMs, connectTimeoutMs or the low-speed limit ran out
    TooLarge,  // the body (announced or received) passed maxBytes
    Cancelled, // the cancel check answered true
    BadAddress,
};

struct Outcome {
    End end = End::Failed;
    unsigned httpStatus = 0; // 0 when no response came
};

// Blocks the calling thread until the transfer ends. Any thread: each call
// runs its own session on its own main context.
Outcome Get(const Request& request);

} // namespace orv::http
