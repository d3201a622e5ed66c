/*
 * Builds the failure page and decides when a page that failed or died may be tried again.
 * FailurePageHtml picks its wording by LoadFailure through FailureHeading and FailureAdvice,
 * escapes it with Html and writes the colours with Css into one string. RetryDelayMs works from
 * its argument alone, while CCrashRule remembers the latest death between calls, so one object has
 * to see a page's successive deaths.
 */
#include "browser/PageRecovery.h"

#include <cstdio>
#include <cstdlib>

#include "framework/core/Text.h"

namespace orv {

namespace {

constexpr unsigned kFirstRetryMs = 2000;
constexpr unsigned kLongestRetryMs = 60000;

std::string Css(COLORREF c)
{
    // Seven characters and the terminator: RGB(16, 28, 54) becomes #101c36.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

int Brightness(COLORREF c)
{
    // The weights add up to 1000, so the result runs from 0 to 255; RGB(16, 28, 54) gives 27376 /
    // 1000 = 27.
    return (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
}

std::string Html(const CString& text)
{
    std::string out;
    // Going byte by byte is enough, as UTF-8 has no ASCII byte inside a multi-byte character.
    for (const char c : WideToUtf8(text)) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

const wchar_t* const kRetryText = L"Thử lại";

unsigned RetryDelayMs(int attempt)
{
    if (attempt < 0) attempt = 0;
    // 2000 << 4 is 32000, and one more doubling would give 64000, past the cap; stopping here also
    // keeps the shift small for large attempts.
    if (attempt >= 5) return kLongestRetryMs;
    return kFirstRetryMs << attempt;
}

bool CCrashRule::ReloadAfterDeath(std::uint64_t nowMs)
{
    const bool soon = m_died && nowMs - m_lastDeath < kCrashWindowMs;
    m_died = true;
    // Recorded even when the answer is no, so the window runs from the latest death: deaths at 0,
    // 50 and 100 s give yes, no, no.
    m_lastDeath = nowMs;
    return !soon;
}

CString FailureHeading(LoadFailure reason)
{
    switch (reason) {
    case LoadFailure::NoNetwork: return L"Không có kết nối mạng";
    case LoadFailure::NoAnswer: return L"Máy chủ không trả lời";
    case LoadFailure::BadAddress: return L"Địa chỉ trang không đúng";
    case LoadFailure::Certificate: return L"Kết nối không an toàn";
    case LoadFailure::Crashed: return L"Trang bị dừng đột ngột";
    case LoadFailure::Other: break;
    }
    return L"Không mở được trang";
}

CString FailureAdvice(LoadFailure reason)
{
    switch (reason) {
    case LoadFailure::NoNetwork:
        return L"Máy của bạn đang không kết nối Internet. Hãy kiểm tra dây mạng hoặc Wi-Fi.";
    case LoadFailure::NoAnswer:
        return L"Máy chủ trò chơi đang bận hoặc đang bảo trì. Vui lòng đợi trong giây lát.";
    case LoadFailure::BadAddress:
        return L"Không tìm thấy trang này. Địa chỉ trong cài đặt của trò chơi có thể bị sai.";
    case LoadFailure::Certificate:
        return L"Chứng chỉ bảo mật của máy chủ không hợp lệ, "
               L"nên trang không được mở để bảo vệ tài khoản của bạn.";
    case LoadFailure::Crashed:
        return L"Trang đã bị dừng hai lần liền. "
               L"Có thể máy đang thiếu bộ nhớ; hãy đóng bớt chương trình khác.";
    case LoadFailure::Other: break;
    }
    return L"Đã có lỗi khi tải trang.";
}

std::string FailurePageHtml(LoadFailure reason, const FailurePageColors& colors)
{
    COLORREF background = colors.background;
    COLORREF text = colors.text;
    // With a brightness gap under 96 only the text colour is replaced, by a light one on a dark
    // background and a dark one on a light background. The default colours, 27 and 229, differ by
    // 202 and stay.
    if (std::abs(Brightness(background) - Brightness(text)) < 96)
        text = Brightness(background) < 128 ? RGB(235, 235, 235) : RGB(40, 32, 24);
    const std::string bg = Css(background), fg = Css(text), accent = Css(colors.accent);
    std::string page;
    page += "<!DOCTYPE html><html lang=\"vi\"><head><meta charset=\"utf-8\"><style>"
            "html,body{margin:0;height:100%;background:" + bg + ";color:" + fg + ";"
            "font-family:sans-serif;overflow:hidden}"
            "body{display:flex;align-items:center;justify-content:center;text-align:center}"
            "main{max-width:34em;padding:1em}"
            "h1{font-size:1.6em;margin:0 0 .6em;color:" + accent + "}"
            "p{font-size:1.05em;line-height:1.5;margin:0 0 .8em}"
            "#note{opacity:.75;font-size:.9em}"
            "button{margin-top:.8em;font-size:1.1em;padding:.45em 1.8em;border-radius:4px;cursor:pointer;"
            "background:" + accent + ";color:" + bg + ";border:1px solid " + fg + "}"
            "</style></head><body><main>";
    page += "<h1>" + Html(FailureHeading(reason)) + "</h1>";
    page += "<p>" + Html(FailureAdvice(reason)) + "</p>";
    page += "<p id=\"note\">" + Html(L"Trò chơi sẽ tự động thử lại sau ít giây.") + "</p>";
    page += "<button id=\"retry\" type=\"button\">" + Html(kRetryText) + "</button>";
    page += "</main></body></html>";
    return page;
}

} // namespace orv
