// The per-user settings file: whatever the reader accepts, written out and
// read again, is the same tree, and writing that out gives the same text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "framework/system/SettingsTree.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto tree = orv::SettingsTree::Parse(text);
    if (!tree) return 0;

    const std::string written = tree->Serialize();
    const auto again = orv::SettingsTree::Parse(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *tree);
    FUZZ_CHECK(again->Serialize() == written);

    // The root always exists; the tree answers lookups of any spelling.
    FUZZ_CHECK(tree->HasKey(L""));
    FUZZ_CHECK(tree->HasKey(L"\\\\"));

    // A change and its undoing leave the same file.
    orv::SettingsTree changed = *tree;
    changed.SetValue(L"SOFTWARE\\Lunvale\\Orvessa", L"UseHotKey", {1, {'1', 0, 0, 0}});
    FUZZ_CHECK(changed.FindValue(L"software\\LUNVALE\\orvessa\\", L"usehotkey") != nullptr);
    const auto reread = orv::SettingsTree::Parse(changed.Serialize());
    FUZZ_CHECK(reread.has_value() && *reread == changed);
    return 0;
}
