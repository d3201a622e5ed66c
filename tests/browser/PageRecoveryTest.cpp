// The failure page's words and colours, the retry schedule and the rule for
// a page whose process keeps dying.
#include <gtest/gtest.h>

#include "browser/PageRecovery.h"
#include "framework/core/Text.h"

using orv::LoadFailure;

namespace {

TEST(RetryDelay, GrowsFromTwoSecondsAndStaysAtAMinute)
{
    const unsigned expected[] = {2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(orv::RetryDelayMs(i), expected[i]) << i;
    EXPECT_EQ(orv::RetryDelayMs(1000000), 60000u);
    EXPECT_EQ(orv::RetryDelayMs(-1), 2000u);
}

TEST(CrashRule, ReloadsUnlessThePreviousDeathWasWithinAMinute)
{
    orv::CCrashRule rule;
    EXPECT_TRUE(rule.ReloadAfterDeath(1000));     // the first death
    EXPECT_FALSE(rule.ReloadAfterDeath(60999));   // 59.999 s later
    EXPECT_FALSE(rule.ReloadAfterDeath(120998));  // again within a minute of that one
    EXPECT_TRUE(rule.ReloadAfterDeath(180998));   // a whole minute after the last
    EXPECT_FALSE(rule.ReloadAfterDeath(180998));  // two at the same moment
}

struct ReasonCase {
    LoadFailure reason;
    const wchar_t* heading;
    const wchar_t* advicePart;
};

TEST(FailurePage, SaysInThePlayersWordsWhatHappened)
{
    const ReasonCase cases[] = {
        {LoadFailure::NoNetwork, L"Không có kết nối mạng", L"Wi-Fi"},
        {LoadFailure::NoAnswer, L"Máy chủ không trả lời", L"bảo trì"},
        {LoadFailure::BadAddress, L"Địa chỉ trang không đúng", L"Địa chỉ"},
        {LoadFailure::Certificate, L"Kết nối không an toàn", L"Chứng chỉ"},
        {LoadFailure::Crashed, L"Trang bị dừng đột ngột", L"bộ nhớ"},
        {LoadFailure::Other, L"Không mở được trang", L"lỗi"},
    };
    for (const ReasonCase& c : cases) {
        EXPECT_EQ(orv::FailureHeading(c.reason), c.heading);
        EXPECT_NE(orv::FailureAdvice(c.reason).find(c.advicePart), CString::npos) << orv::WideToUtf8(c.heading);
        const std::string page = orv::FailurePageHtml(c.reason, {});
        EXPECT_NE(page.find("<h1>" + orv::WideToUtf8(c.heading) + "</h1>"), std::string::npos);
        EXPECT_NE(page.find(orv::WideToUtf8(orv::FailureAdvice(c.reason))), std::string::npos);
        EXPECT_NE(page.find("<button id=\"retry\" type=\"button\">Thử lại</button>"), std::string::npos);
        EXPECT_NE(page.find("charset=\"utf-8\""), std::string::npos);
        // Nothing from elsewhere, no script of its own.
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("http"), std::string::npos);
    }
    // Each reason has words of its own.
    EXPECT_NE(orv::FailureAdvice(LoadFailure::NoNetwork), orv::FailureAdvice(LoadFailure::NoAnswer));
}

TEST(FailurePage, IsDrawnInTheGivenColoursAndStaysReadable)
{
    const std::string page =
        orv::FailurePageHtml(LoadFailure::NoAnswer, {RGB(0, 0, 0), RGB(235, 235, 235), RGB(200, 150, 50)});
    EXPECT_NE(page.find("background:#000000;color:#ebebeb"), std::string::npos);
    EXPECT_NE(page.find("color:#c89632"), std::string::npos);

    // A skin that gives the same colour twice: the text is made readable.
    const std::string white = orv::FailurePageHtml(LoadFailure::NoAnswer, {RGB(255, 255, 255), RGB(255, 255, 255)});
    EXPECT_NE(white.find("background:#ffffff;color:#282018"), std::string::npos);
    const std::string dark = orv::FailurePageHtml(LoadFailure::NoAnswer, {RGB(10, 10, 10), RGB(30, 30, 30)});
    EXPECT_NE(dark.find("background:#0a0a0a;color:#ebebeb"), std::string::npos);
}

} // namespace
