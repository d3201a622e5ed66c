/*
 * Builds the signed request address and fetches the text a server answers with. The account name,
 * time and key are hashed first, then the hash fills the address template together with the same
 * name and time. BuildGameUrl runs the whole path in one call, with the clock and the fetcher
 * passed in. Failure travels as an empty string, which stops the path before any request is made.
 */
#include "app/GameUrl.h"

#include <cstdint>
#include <ctime>

#include "common/Md5.h"
#include "framework/system/Internet.h"
#include "framework/core/Text.h"

namespace orv {

int CurrentTime32()
{
    const auto now = static_cast<long long>(std::time(nullptr));
    // From 2038 on the value wraps: 2147483648 seconds come out as -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(now & 0xFFFFFFFFll));
}

std::string GameUrlSignedText(const CString& userName, int time, const CString& pwKey)
{
    return WideToUtf8(userName + std::to_wstring(time) + pwKey);
}

CString GameUrlSignature(const CString& userName, int time, const CString& pwKey)
{
    const std::string text = GameUrlSignedText(userName, time, pwKey);
    // 32 hex digits and the terminating zero that the conversion below relies on.
    char hex[33];
    Md5Hex(text.data(), text.size(), hex);
    return Utf8ToWide(hex);
}

CString FormatUserInfoUrl(const CString& templ, const CString& userName, int refresh, int time,
                          const CString& signature)
{
    // The only conversions the four arguments allow, in their order.
    const wchar_t expected[4] = {L's', L'd', L'd', L's'};
    const CString values[4] = {userName, std::to_wstring(refresh), std::to_wstring(time), signature};
    CString out;
    int next = 0;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != L'%') {
            out += templ[i];
            continue;
        }
        // A lone "%" at the end names no conversion, so the whole result is dropped.
        if (i + 1 >= templ.size()) return {};
        const wchar_t conversion = templ[++i];
        if (conversion == L'%') {
            out += L'%';
        } else if (next < 4 && conversion == expected[next]) {
            // With name "ann" and refresh 1, "u=%s+r=%d" becomes "u=ann+r=1" and next ends at 2.
            // After four values next is 4, and a fifth conversion is refused.
            out += values[next++];
        } else {
            return {};
        }
    }
    return out;
}

CString GameRequestAddress(const CString& templ, const CString& userName, BOOL refresh, int time,
                           const CString& pwKey)
{
    const CString signature = GameUrlSignature(userName, time, pwKey);
    CString address = FormatUserInfoUrl(templ, userName, refresh ? 1 : 0, time, signature);
    for (auto& c : address)
        if (c == L'+') c = L'&';
    return address;
}

CString FetchUrlText(const CString& address)
{
    return FetchUrlTextCancellable(address, {});
}

CString FetchUrlTextCancellable(const CString& address, const CancelCheck& cancelled)
{
    HttpGetOptions options;
    options.timeoutMs = 15000;
    options.maxBytes = 64 * 1024;
    options.cancelled = cancelled;
    const HttpGetResult result = HttpGet(WideToUtf8(address), options);
    // Asked again after the transfer, because an aborted one may leave part of a body that the
    // cases below would return as an answer.
    if (cancelled && cancelled()) return {};
    switch (result.status) {
    case HttpGetStatus::Ok:
    case HttpGetStatus::Failed:
    case HttpGetStatus::TimedOut:
        // The body is converted whole, so a character is never split.
        return Utf8ToWide(result.body);
    case HttpGetStatus::TooLarge:
    case HttpGetStatus::BadAddress:
        break;
    }
    return {};
}

CString BuildGameUrl(const CString& userName, const CString& cmdLineUrl, BOOL refresh,
                     const CString& userInfoUrl, const CString& pwKey, const TimeSource& now,
                     const UrlFetcher& fetch)
{
    if (userName.empty()) return cmdLineUrl;
    const int time = now();
    const CString address = GameRequestAddress(userInfoUrl, userName, refresh, time, pwKey);
    if (address.empty()) return {};
    return fetch(address);
}

} // namespace orv

