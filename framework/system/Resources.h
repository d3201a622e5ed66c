#pragma once
// Resources linked into the executable (documents, images, icon), found by
// type and id as the client finds its resources. Tests may add, replace or
// hide entries; their changes win over the built-in table.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace orv {

struct ResourceBytes {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::span<const unsigned char> Span() const { return {data, size}; }
};

// nullopt-like: data == nullptr when there is no such resource.
ResourceBytes FindResource(const std::string& type, int id);

// Test hooks.
void RegisterResource(const std::string& type, int id, std::vector<unsigned char> bytes);
void RegisterResource(const std::string& type, int id, const std::string& text);
void HideResource(const std::string& type, int id);
void ResetResourceOverrides();

} // namespace orv
