#pragma once
// Small text helpers of the demo site: form decoding, escaping for HTML,
// addresses and log lines, strict numbers, and the page templates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::demo {

using FormFields = std::vector<std::pair<std::string, std::string>>;
using TemplateVars = std::vector<std::pair<std::string_view, std::string>>;

// %XX escapes decoded (a malformed escape stays as written); '+' becomes a
// blank when plusIsSpace (form encoding).
std::string UrlDecode(std::string_view text, bool plusIsSpace);
// name=value pairs split on '&', both sides decoded as form fields.
FormFields ParseForm(std::string_view text);
// The first field of that name, or empty.
std::string FormValue(const FormFields& fields, std::string_view name);
// Everything but the unreserved characters as %XX, so a value cannot add fields to an address.
std::string UrlEncode(std::string_view text);
std::string HtmlEscape(std::string_view text);
// Control bytes written as \xHH and long texts cut, so a request cannot forge log lines.
std::string ForLog(std::string_view text, std::size_t maxBytes = 64);

bool IsValidUtf8(std::string_view text);
// Whitespace trimmed at both ends (ASCII blanks only).
std::string_view Trim(std::string_view text);
// Decimal digits with an optional leading '-', nothing else; empty on overflow.
std::optional<std::int64_t> ParseDecimal(std::string_view text);

// Replaces each {{NAME}} of the template by its value in one pass: inserted
// values are never scanned again. Unknown names are left as written.
std::string RenderTemplate(std::string_view text, const TemplateVars& vars);

}
