#pragma once
// The signed game address: the request address is built from the account
// name, a reload flag, the time and an MD5 signature over name, time and the
// build's key; the server answers a GET of it with the game address.
#include <functional>
#include <string>

#include "framework/core/Types.h"
#include "framework/system/Internet.h"

namespace orv {

// Seconds since 1970-01-01 UTC, the low 32 bits as a signed number.
int CurrentTime32();

// "%s%d%s" of name, time and key, as the 8-bit (UTF-8) bytes that are signed.
std::string GameUrlSignedText(const CString& userName, int time, const CString& pwKey);
// Md5Hex of the signed text.
CString GameUrlSignature(const CString& userName, int time, const CString& pwKey);

// Fills the userInfoUrl template with the account name ("%s"), the reload
// flag ("%d"), the time ("%d") and the signature ("%s"), in this order. The
// template may use a prefix of these four and "%%"; any other conversion
// (flags, widths, other types, another order) makes the result empty. The
// arguments are inserted as they are, never read as a template.
CString FormatUserInfoUrl(const CString& templ, const CString& userName, int refresh, int time,
                          const CString& signature);

// The request address: the template filled, then each "+" made "&" (the
// template lives in XML, where "&" is awkward).
CString GameRequestAddress(const CString& templ, const CString& userName, BOOL refresh, int time,
                           const CString& pwKey);

using TimeSource = std::function<int()>;
using UrlFetcher = std::function<CString(const CString& address)>;

// The body of the response to a GET of address, whatever its HTTP status;
// empty for an address that is not http or https, for an unreachable server
// and for a body above 64 KiB; what had arrived when the 15 s time limit or
// an error ended the transfer.
CString FetchUrlText(const CString& address);
// The same, given up (empty) as soon as cancelled() turns true.
CString FetchUrlTextCancellable(const CString& address, const CancelCheck& cancelled);
using CancellableFetcher = std::function<CString(const CString& address, const CancelCheck& cancelled)>;

// The game address: the command-line address when there is no account name,
// else the server's answer to the signed request (empty on any failure).
CString BuildGameUrl(const CString& userName, const CString& cmdLineUrl, BOOL refresh,
                     const CString& userInfoUrl, const CString& pwKey,
                     const TimeSource& now = CurrentTime32, const UrlFetcher& fetch = FetchUrlText);

} // namespace orv
