/*
 * Parses the text of a request head into the fields of HttpRequest and holds it to the size
 * limits. ParseHead takes the request line apart first, then the header fields, and returns 0 or
 * the HTTP status to refuse with. Header and KeepAlive read what it stored, so they need a
 * ParseHead that returned 0. Call it on a fresh object: the header list is appended to, not
 * cleared.
 */
#include "demo/HttpRequest.h"

#include "demo/DemoText.h"

namespace orv::demo {

namespace {

bool IsTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Used for the method and for field names; an empty text is no token.
bool IsToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!IsTokenChar(c))
            return false;
    return true;
}

// Changes ASCII letters only, so the result does not depend on the locale.
std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Splits off one line ending in LF (a CR before it is dropped).
bool NextLine(std::string_view& rest, std::string_view& line)
{
    // Without a line feed nothing is consumed and both views stay as they were.
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos)
        return false;
    line = rest.substr(0, lf);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    rest.remove_prefix(lf + 1);
    return true;
}

}

int HttpRequest::ParseHead(std::string_view head)
{
    if (head.size() > kMaxHeadBytes)
        return 431;
    std::string_view rest = head;
    std::string_view line;
    // A stray empty line before the request line is tolerated.
    do {
        if (!NextLine(rest, line))
            return 400;
    } while (line.empty());

    // The line must hold exactly two spaces. If the first is missing, sp2 takes over npos, so one
    // test covers both cases.
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return 400;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!IsToken(method))
        return 400;
    if (target.size() > kMaxTargetBytes)
        return 414;
    if (target.empty() || target[0] != '/')
        return 400;  // only the origin form: this is not a proxy
    for (unsigned char c : target)
        if (c <= 0x20 || c >= 0x7f)
            return 400;
    // "HTTP/2.0" gets 505 as a version not spoken here, while "FTP/1.0" gets 400 as no HTTP at
    // all.
    if (version == "HTTP/1.1")
        m_versionMinor = 1;
    else if (version == "HTTP/1.0")
        m_versionMinor = 0;
    else if (version.substr(0, 5) == "HTTP/")
        return 505;
    else
        return 400;

    m_method = std::string(method);
    m_target = std::string(target);
    const std::size_t question = target.find('?');
    // Without a '?', question is npos and substr takes the whole target as the path.
    m_path = std::string(target.substr(0, question));
    m_query = question == std::string_view::npos ? std::string{} : std::string(target.substr(question + 1));

    bool sawLength = false;
    while (NextLine(rest, line)) {
        if (line.empty())
            break;
        if (line[0] == ' ' || line[0] == '\t')
            return 400;  // folded lines are obsolete and ambiguous
        const std::size_t colon = line.find(':');
        // A blank before the colon, as in "Host :", makes the name no token and is refused, as is
        // an empty name.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return 400;
        // Tested before the field is added, so 64 fields pass and the 65th gives 431.
        if (m_headers.size() >= kMaxHeaderCount)
            return 431;
        std::string name = Lower(line.substr(0, colon));
        const std::string_view value = Trim(line.substr(colon + 1));
        for (unsigned char c : value)
            if ((c < 0x20 && c != '\t') || c == 0x7f)
                return 400;
        if (name == "content-length") {
            const auto length = ParseDecimal(value);
            // Repeating the same length is accepted, but two different ones would leave the end of
            // the body in doubt. The sign test is needed because ParseDecimal accepts a leading
            // '-'.
            if (!length || *length < 0 || (sawLength && std::size_t(*length) != m_contentLength))
                return 400;
            if (std::size_t(*length) > kMaxBodyBytes)
                return 413;
            m_contentLength = std::size_t(*length);
            sawLength = true;
        } else if (name == "transfer-encoding") {
            return 501;  // no chunked bodies: forms always send a length
        }
        m_headers.emplace_back(std::move(name), std::string(value));
    }
    if (m_versionMinor == 1 && !Header("host"))
        return 400;
    return 0;
}

// The stored names are in lower case and the comparison is exact, so pass the name in lower case.
// The pointer refers into m_headers; null means the field is absent.
const std::string* HttpRequest::Header(std::string_view name) const
{
    for (const auto& [key, value] : m_headers)
        if (key == name)
            return &value;
    return nullptr;
}

// HTTP/1.0 closes unless "keep-alive" is asked for; HTTP/1.1 stays open unless "close" is.
bool HttpRequest::KeepAlive() const
{
    const std::string* connection = Header("connection");
    const std::string value = connection ? Lower(*connection) : std::string{};
    if (m_versionMinor == 0)
        return value.find("keep-alive") != std::string::npos;
    return value.find("close") == std::string::npos;
}

}
