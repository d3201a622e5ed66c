#pragma once
// What a view does when its page cannot load or its page's process dies:
// the client's own page saying what happened, automatic retries at growing
// intervals, and the rule that keeps a page that keeps dying from looping.
#include <cstdint>
#include <string>

#include "framework/web/BrowserControl.h"
#include "framework/core/Types.h"

namespace orv {

// The pause before automatic retry number attempt (0 first): 2, 4, 8, 16,
// 32 s, then every 60 s.
unsigned RetryDelayMs(int attempt);

// A death within this time of the previous one is not reloaded again.
constexpr std::uint64_t kCrashWindowMs = 60000;

// Whether a page whose process died is reloaded: yes, unless the previous
// death was less than kCrashWindowMs ago.
class CCrashRule {
public:
    bool ReloadAfterDeath(std::uint64_t nowMs);

private:
    bool m_died { false };
    std::uint64_t m_lastDeath { 0 };
};

// The colours the page is drawn in (COLORREF, 0x00BBGGRR); the defaults are
// those of the built-in skin's art (night blue, pale text, gold).
struct FailurePageColors {
    COLORREF background { RGB(16, 28, 54) };
    COLORREF text { RGB(226, 230, 240) };
    COLORREF accent { RGB(232, 184, 92) };
};

// The heading and the sentence that tell the player what happened.
CString FailureHeading(LoadFailure reason);
CString FailureAdvice(LoadFailure reason);
// The retry button's text.
extern const wchar_t* const kRetryText;

// The whole page (UTF-8 HTML, no script, nothing loaded from elsewhere):
// heading, advice, a note that the client tries again by itself, and a
// button with id "retry". Text and background colours that would not tell
// apart (the same colour twice) are replaced by a readable pair.
std::string FailurePageHtml(LoadFailure reason, const FailurePageColors& colors);

} // namespace orv
