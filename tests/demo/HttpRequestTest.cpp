/*
 * Feeds literal request heads to HttpRequest::ParseHead and checks the outcome: 0 for a head it
 * accepts, otherwise the HTTP status to refuse it with. Accepted heads are then examined through
 * the parsed fields, the header lookup and KeepAlive. Each head gets a fresh HttpRequest, so no
 * result depends on an earlier parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "demo/HttpRequest.h"

using orv::demo::HttpRequest;

namespace {

// For cases where just the status matters; the parsed request is thrown away.
int Parse(const std::string& head)
{
    HttpRequest request;
    return request.ParseHead(head);
}

}

TEST(DemoHttpRequest, ReadsTheRequestLineAndFields)
{
    HttpRequest request;
    // One head with several things to tolerate: an empty line before the request line, extra
    // blanks around a field value, and a value that contains a colon itself. The query is split
    // off at the question mark and leaves the path as /login/.
    ASSERT_EQ(request.ParseHead("\r\nPOST /login/?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length:  12 \r\n"
                                "X-Thing: a: b\r\n\r\n"), 0);
    EXPECT_EQ(request.m_method, "POST");
    EXPECT_EQ(request.m_path, "/login/");
    EXPECT_EQ(request.m_query, "x=1");
    EXPECT_EQ(request.m_contentLength, 12u);
    // Header is asked in lower case for a field sent as X-Thing, so the lookup must not depend on
    // the case sent. It returns a pointer, null when the field is absent, hence the check before
    // it is dereferenced.
    ASSERT_NE(request.Header("x-thing"), nullptr);
    EXPECT_EQ(*request.Header("x-thing"), "a: b");
    EXPECT_TRUE(request.KeepAlive());

    HttpRequest bare;
    // An HTTP/1.0 request passes without a Host field, while the same omission in 1.1 gives 400 in
    // the next test.
    ASSERT_EQ(bare.ParseHead("GET /%2e%2e/ HTTP/1.0\n\n"), 0);  // LF alone ends lines too
    EXPECT_EQ(bare.m_path, "/%2e%2e/");                         // never decoded
    EXPECT_FALSE(bare.KeepAlive());
}

TEST(DemoHttpRequest, RefusesWhatItCannotServe)
{
    const std::string host = "Host: x\r\n";
    struct Case { std::string head; int status; };
    // Each head is meant to break one rule, so the others carry a valid Host line and a failure
    // points to its cause. The long target is one slash plus kMaxTargetBytes letters, one byte
    // over that constant. The control character is written as two adjacent literals because \x01b
    // would be read as a single hex escape.
    const Case cases[] = {
        { "GET / HTTP/1.1\r\n\r\n", 400 },                                   // no Host
        { "GET  / HTTP/1.1\r\n" + host + "\r\n", 400 },                      // two blanks
        { "GET /\r\n" + host + "\r\n", 400 },                                // no version
        { "GET / HTTP/2.0\r\n" + host + "\r\n", 505 },
        { "GET / FTP/1.0\r\n" + host + "\r\n", 400 },
        { "GET http://evil/ HTTP/1.1\r\n" + host + "\r\n", 400 },            // proxy form
        { "G(T / HTTP/1.1\r\n" + host + "\r\n", 400 },
        { "GET /" + std::string(HttpRequest::kMaxTargetBytes, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414 },
        { "GET / HTTP/1.1\r\n" + host + " folded\r\n\r\n", 400 },
        { "GET / HTTP/1.1\r\n" + host + "NoColon\r\n\r\n", 400 },
        { "GET / HTTP/1.1\r\n" + host + "Bad Name: x\r\n\r\n", 400 },
        { "GET / HTTP/1.1\r\n" + host + "X: a\x01" "b\r\n\r\n", 400 },
        { "POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400 },
        { "POST / HTTP/1.1\r\n" + host + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n", 400 },
        { "POST / HTTP/1.1\r\n" + host + "Content-Length: 99999\r\n\r\n", 413 },
        { "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 501 },
        { "GET / HTTP/1.1\r\n" + host + "X: " + std::string(HttpRequest::kMaxHeadBytes, 'x') + "\r\n\r\n", 431 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.head), c.status) << c.head.substr(0, 80);

    std::string many = "GET / HTTP/1.1\r\n" + host;
    // Together with Host this makes kMaxHeaderCount + 1 fields, one more than the constant. The
    // fields are short, so that the count and not the size of the head is what gets refused.
    for (std::size_t i = 0; i < HttpRequest::kMaxHeaderCount; ++i)
        many += "X-" + std::to_string(i) + ": y\r\n";
    EXPECT_EQ(Parse(many + "\r\n"), 431);
}

TEST(DemoHttpRequest, KeepAliveFollowsTheVersionAndConnectionField)
{
    struct Case { const char* head; bool keepAlive; };
    // Version 1.1 stays open unless told to close, and 1.0 closes unless told to stay open.
    // "Close" with a capital also checks that the value is compared without regard to case.
    const Case cases[] = {
        { "GET / HTTP/1.1\r\nHost: x\r\n\r\n", true },
        { "GET / HTTP/1.1\r\nHost: x\r\nConnection: Close\r\n\r\n", false },
        { "GET / HTTP/1.0\r\n\r\n", false },
        { "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true },
    };
    for (const auto& c : cases) {
        HttpRequest request;
        ASSERT_EQ(request.ParseHead(c.head), 0) << c.head;
        EXPECT_EQ(request.KeepAlive(), c.keepAlive) << c.head;
    }
}
