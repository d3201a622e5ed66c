// The userInfoUrl template and the signed request address built from it.
//
// Input: "<template>\n<account name>\n<time>\n<refresh>\n<key or signature>".
#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/GameUrl.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::size_t CountPercent(const CString& text)
{
    std::size_t n = 0;
    for (wchar_t c : text) n += c == L'%';
    return n;
}

struct Expansion {
    CString text;
    std::size_t literalPercents = 0; // from "%%"
    int used = 0;                    // arguments taken
};

// The template filled by the rules it must follow, written apart from the
// client's formatter: "%%" is one "%", and the specifiers may only be a
// prefix of "%s %d %d %s"; anything else refuses the template.
std::optional<Expansion> Reference(const CString& templ, const CString (&values)[4])
{
    static const wchar_t kOrder[4] = {L's', L'd', L'd', L's'};
    Expansion e;
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] != L'%') {
            e.text += templ[i];
            continue;
        }
        if (++i == templ.size()) return std::nullopt;
        if (templ[i] == L'%') {
            e.text += L'%';
            ++e.literalPercents;
        } else if (e.used < 4 && templ[i] == kOrder[e.used]) {
            e.text += values[e.used++];
        } else {
            return std::nullopt;
        }
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto fields = orv::fuzz::SplitFields(data, size, 5);
    const CString templ = orv::Utf8ToWide(fields[0]);
    const CString userName = orv::Utf8ToWide(fields[1]);
    const int time = orv::Atoi(fields[2]);
    const int refresh = fields[3] == "1" ? 1 : 0;
    const CString extra = orv::Utf8ToWide(fields[4]);

    const CString values[4] = {userName, std::to_wstring(refresh), std::to_wstring(time), extra};
    const CString out = orv::FormatUserInfoUrl(templ, userName, refresh, time, extra);
    const auto expected = Reference(templ, values);
    if (!expected) {
        FUZZ_CHECK(out.empty());
    } else {
        FUZZ_CHECK(out == expected->text);
        // Every "%" of the address came from "%%" or from an argument.
        std::size_t fromArguments = 0;
        for (int i = 0; i < expected->used; ++i) fromArguments += CountPercent(values[i]);
        FUZZ_CHECK(CountPercent(out) == expected->literalPercents + fromArguments);
    }
    // The arguments are never read as a template: an account name full of
    // specifiers goes in as it is.
    if (expected && expected->used >= 1) FUZZ_CHECK(out.find(userName) != CString::npos);

    // The request address: the same filling with the real signature, then
    // each "+" made "&".
    const CString signature = orv::GameUrlSignature(userName, time, extra);
    FUZZ_CHECK(signature.size() == 32);
    for (wchar_t c : signature) FUZZ_CHECK((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
    FUZZ_CHECK(orv::GameUrlSignature(userName, time, extra) == signature);
    CString filled = orv::FormatUserInfoUrl(templ, userName, refresh, time, signature);
    for (auto& c : filled)
        if (c == L'+') c = L'&';
    const CString address = orv::GameRequestAddress(templ, userName, refresh, time, extra);
    FUZZ_CHECK(address == filled);
    FUZZ_CHECK(address.find(L'+') == CString::npos);

    // Without an account name there is no request, only the command-line address.
    int requests = 0;
    const CString none = orv::BuildGameUrl(L"", address, refresh, templ, extra, [] { return 7; },
                                           [&](const CString&) {
                                               ++requests;
                                               return CString(L"x");
                                           });
    FUZZ_CHECK(none == address && requests == 0);
    if (!userName.empty()) {
        CString asked;
        const CString game = orv::BuildGameUrl(userName, L"", refresh, templ, extra, [&] { return time; },
                                               [&](const CString& a) {
                                                   ++requests;
                                                   asked = a;
                                                   return CString(L"game");
                                               });
        FUZZ_CHECK(requests == (address.empty() ? 0 : 1));
        FUZZ_CHECK(game == (address.empty() ? CString() : CString(L"game")));
        if (requests) FUZZ_CHECK(asked == address);
    }
    return 0;
}
