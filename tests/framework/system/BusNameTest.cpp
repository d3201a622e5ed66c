/*
 * Checks that a program and player pair turns into a bus name that is valid, differs from the
 * names of the other pairs and comes out the same on each call. A separate validator applies the
 * naming rules, so even cases without an exact expected text are tested.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/system/BusName.h"

using orv::ClientBusName;

namespace {

// The bus's rules for a well-known name: at most 255 characters, two or more
// elements of [A-Za-z0-9_-], none empty or starting with a digit.
bool IsValidBusName(const std::string& name)
{
    // A leading colon marks the unique names that the bus hands out itself.
    if (name.empty() || name.size() > 255 || name[0] == ':') return false;
    int elements = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('.', start);
        const std::string element = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Two dots in a row or a dot at the end give an empty element, which is refused here.
        if (element.empty() || (element[0] >= '0' && element[0] <= '9')) return false;
        for (char c : element)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
                return false;
        ++elements;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return elements >= 2;
}

} // namespace

TEST(ClientBusName, EachProgramAndPlayerHasAValidNameOfItsOwn)
{
    struct Case {
        std::wstring program, player;
        std::string expected; // empty: only valid and distinct
    };
    // Other bytes of the UTF-8 text become an underscore and two hex digits: a dot is _2e. The
    // underscore itself becomes _5f, so "a.b" (a_2eb) and "a_2eb" (a_5f2eb) stay apart. A digit is
    // escaped only at the start, as in _37up.
    const Case cases[] = {
        {L"Orvessa", L"", "com.Lunvale.Orvessa.Client"},
        {L"Orvessa", L"alice", "com.Lunvale.Orvessa.Player_alice"},
        {L"Orvessa", L"Client", "com.Lunvale.Orvessa.Player_Client"},
        {L"Orvessa", L"a.b", "com.Lunvale.Orvessa.Player_a_2eb"},
        {L"Orvessa", L"a_2eb", "com.Lunvale.Orvessa.Player_a_5f2eb"},
        {L"Orvessa", L"a_b", "com.Lunvale.Orvessa.Player_a_5fb"},
        {L"Orvessa", L"7up", "com.Lunvale.Orvessa.Player__37up"},
        {L"Trò chơi 2", L"Nguyễn", "com.Lunvale.Tr_c3_b2_20ch_c6_a1i_202.Player_Nguy_e1_bb_85n"},
        {L"9", L"", "com.Lunvale._39.Client"},
        {L"", L"", "com.Lunvale._.Client"},
        {L"", L"_", "com.Lunvale._.Player__5f"},
        {L"Orvessa", std::wstring(300, L'x'), ""},
        {L"Orvessa", std::wstring(300, L'x') + L"y", ""},
        {std::wstring(250, L'\u00e9'), L"bob", ""},
    };
    // Names collected over all cases. The two players of 300 and 301 characters differ only at the
    // end, so simply cutting them to the limit would give a duplicate.
    std::set<std::string> seen;
    for (const auto& c : cases) {
        const std::string name = ClientBusName(c.program, c.player);
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsValidBusName(name));
        if (!c.expected.empty()) {
            EXPECT_EQ(name, c.expected);
        }
        EXPECT_TRUE(seen.insert(name).second) << "two clients share a name";
        EXPECT_EQ(ClientBusName(c.program, c.player), name); // stable from start to start
    }
}
