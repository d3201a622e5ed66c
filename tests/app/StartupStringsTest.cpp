/*
 * Checks what is read from the argument list at startup: an account name cut out of the program's
 * own file name, and an address taken from the argument after it. The name rules are tested
 * directly and through ParseStartupStrings, which must agree. Further cases cover the argc/argv
 * form and the installed program name, which suppresses the account.
 */
#include <gtest/gtest.h>

#include "app/StartupStrings.h"
#include "framework/core/Text.h"

TEST(StartupStrings, AccountNameComesFromTheProgramFileName)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* user;
    };
    // The name starts after the last underscore of the file name and ends at the copy suffix or
    // the last ".". For "client_alice.bin (1)" dropping " (1)" leaves "alice.bin", and dropping
    // the extension leaves "alice". A "(" ends the name even when it is never closed, as in
    // "client_dan(x.y".
    const Case cases[] = {
        {L"/home/u/Games/client_alice.exe", L"alice"},
        {L"/home/u/Games/client_alice(1).exe", L"alice"},          // a download copy's suffix
        {L"/home/u/Games/client_bob smith (2).exe", L"bob smith"},  // the blank before "(" goes
        {L"/home/u/Games/a_b_carol.exe", L"carol"},                // the last underscore counts
        {L"/home/u/Games/client_al.ice.bin", L"al.ice"},         // the last "." ends it
        {L"/home/u/Games/client_dan(x.y", L"dan"},
        {L"./client_erin.bin", L"erin"},
        {L"/home/u/Games/client.exe", L""},                        // no underscore
        {L"client_alice.exe", L""},                                // no folder
        {L"/client_alice.exe", L""},                               // the "/" is the first character
        {L"/home/u/Games/_alice.exe", L""},                        // the underscore is the first character
        {L"/home/u/Games/client_dave", L"dave"},                   // no extension: the end ends it
        {L"/home/u/Downloads/client_alice", L"alice"},
        {L"/home/u/Downloads/client_alice (1)", L"alice"},       // a browser's second download
        {L"/home/u/Downloads/client_alice.AppImage", L"alice"},
        {L"/home/u/Downloads/client_alice.bin (1)", L"alice"},   // copy suffix, then extension
        {L"/home/u/Downloads/client_alice (1).AppImage", L"alice"},
        {L"/home/u/Downloads/client_alice(2)", L"alice"},
        {L"/home/u/Downloads/client_ (1)", L""},
        {L"/home/u/Downloads/client_.AppImage", L""},
        {L"/home/my_games/client.exe", L""},                       // underscores of folders do not count
        {L"/home/u/Games/client_.exe", L""},
        {L"/home/u/Trò chơi/client_Đức.bin", L"Đức"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.path));
        EXPECT_EQ(UserNameFromProgramPath(c.path), c.user);
        EXPECT_EQ(ParseStartupStrings(std::vector<CString> {c.path}).strUserName, c.user);
    }
}

TEST(StartupStrings, TheFirstArgumentIsTheCommandLineAddress)
{
    // The address keeps its surrounding blanks, and arguments after it are ignored.
    auto both = ParseStartupStrings(std::vector<CString> {L"/g/client_alice.exe", L" http://x/play ", L"more"});
    EXPECT_EQ(both.strUserName, L"alice");
    EXPECT_EQ(both.strCmdLineUrl, L" http://x/play ");
    // An empty list has no program path to read, and must still give two empty strings.
    auto none = ParseStartupStrings(std::vector<CString> {});
    EXPECT_EQ(none.strUserName, L"");
    EXPECT_EQ(none.strCmdLineUrl, L"");

    // The arrays are writable because argv holds char pointers. The bytes are UTF-8 and must come
    // out as wide text; "m" is no hex digit, so it ends the escape before it.
    char program[] = "/g/client_tr\xC3\xA2m.bin";
    char address[] = "http://127.0.0.1:18473/user/play/?u=tr\xC3\xA2m";
    char* argv[] = {program, address, nullptr};
    auto fromMain = ParseStartupStrings(2, argv);
    EXPECT_EQ(fromMain.strUserName, L"trâm");
    EXPECT_EQ(fromMain.strCmdLineUrl, L"http://127.0.0.1:18473/user/play/?u=trâm");
    // The count decides, not the array: argv still holds the address, but a count of 1 must hide
    // it.
    EXPECT_EQ(ParseStartupStrings(1, argv).strCmdLineUrl, L"");
}

TEST(StartupStrings, TheInstalledProgramCarriesNoAccount)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* installed;
        const wchar_t* user;
    };
    // The whole file name is compared with the installed name, ignoring case. Without that rule
    // "MY_GAME" would yield the account "GAME". "My_Game (1)" differs from the installed name, so
    // the usual cutting applies and gives "Game". An empty installed name suppresses nothing.
    const Case cases[] = {
        {L"/home/u/.local/share/My_Game/My_Game", L"My_Game", L""},
        {L"/home/u/.local/share/My_Game/MY_GAME", L"My_Game", L""},  // as the relocation compares
        {L"/home/u/Downloads/client_alice", L"My_Game", L"alice"},
        {L"/home/u/Downloads/My_Game (1)", L"My_Game", L"Game"},     // a download, not the installed file
        {L"/home/u/Downloads/client_alice", L"", L"alice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(orv::WideToUtf8(c.path));
        EXPECT_EQ(ParseStartupStrings(std::vector<CString> {c.path, L"http://x/"}, c.installed).strUserName, c.user);
    }
}
