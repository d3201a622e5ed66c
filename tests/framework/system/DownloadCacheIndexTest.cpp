// The download cache's index keeps only lines whose files are still there:
// files the client deleted itself (a read version file, a refused or a
// relocated package) take their line with them at the next read.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "framework/core/Text.h"
#include "framework/system/Internet.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempHome.h"

namespace fs = std::filesystem;
using namespace orv;
using orv::test::HttpTestServer;
using orv::test::TempHome;

namespace {

class DownloadCacheIndexTest : public ::testing::Test {
protected:
    CString Url(const std::string& path) { return Utf8ToWide(server.Url(path)); }
    std::string Folder() { return home.Path("cache/orvessa/downloads"); }
    std::vector<std::string> IndexLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(TempHome::ReadFile(Folder() + "/index").value_or(""));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::size_t FileCount()
    {
        std::size_t n = 0;
        for (const auto& e : fs::directory_iterator(Folder())) n += e.path().filename() != "index";
        return n;
    }

    TempHome home;
    HttpTestServer server;
};

} // namespace

TEST_F(DownloadCacheIndexTest, LinesOfDeletedFilesAreDroppedWhenTheIndexIsRead)
{
    server.Serve("/keep.bin", "keep");
    server.Serve("/gone.bin", "gone");
    server.Serve("/dir.bin", "dir");
    CString keep, gone, dir;
    ASSERT_EQ(URLDownloadToCacheFile(Url("/keep.bin"), keep), S_OK);
    ASSERT_EQ(URLDownloadToCacheFile(Url("/gone.bin"), gone), S_OK);
    ASSERT_EQ(URLDownloadToCacheFile(Url("/dir.bin"), dir), S_OK);
    ASSERT_EQ(IndexLines().size(), 3u);

    // Deleted by its user, and replaced by something that is not a file.
    ::unlink(WideToUtf8(gone).c_str());
    ::unlink(WideToUtf8(dir).c_str());
    fs::create_directory(WideToUtf8(dir));

    struct Case {
        const char* path;
        bool found;
    };
    for (const Case& c : {Case {"/keep.bin", true}, Case {"/gone.bin", false}, Case {"/dir.bin", false}}) {
        SCOPED_TRACE(c.path);
        CString cached;
        EXPECT_EQ(GetUrlCacheEntry(Url(c.path), cached) != FALSE, c.found);
    }
    // A miss rewrites the index without the dead lines; the directory is not touched.
    EXPECT_FALSE(DeleteUrlCacheEntry(Url("/gone.bin")));
    const auto lines = IndexLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(server.Url("/keep.bin")), std::string::npos);
    EXPECT_TRUE(fs::is_directory(WideToUtf8(dir)));
    CString cached;
    ASSERT_TRUE(GetUrlCacheEntry(Url("/keep.bin"), cached));
    EXPECT_EQ(TempHome::ReadFile(WideToUtf8(cached)), "keep");
}

TEST_F(DownloadCacheIndexTest, ADownloadThatIsReadAndDeletedEachStartDoesNotGrowTheIndex)
{
    server.Serve("/version.xml", "<UPDATE/>");
    std::vector<std::size_t> sizes;
    for (int start = 0; start < 5; ++start) {
        // Each start asks a new address (the time rides along) and deletes
        // what it read.
        CString cached;
        ASSERT_EQ(URLDownloadToCacheFile(Url("/version.xml?" + std::to_string(1000 + start)), cached), S_OK);
        ::unlink(WideToUtf8(cached).c_str());
        sizes.push_back(IndexLines().size());
    }
    for (std::size_t size : sizes) EXPECT_EQ(size, 1u);
    EXPECT_EQ(FileCount(), 0u);
}
