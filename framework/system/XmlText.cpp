/*
 * Feeds TinyXML from a padded private copy; LoadXmlFile evens out the line ends first and then
 * takes the same path.
 */
#include "framework/system/XmlText.h"

#include "framework/system/Files.h"

namespace orv {

namespace {

// A UTF-8 lead byte announces at most 4 bytes.
constexpr std::size_t kPadding = 8;

} // namespace

void ParseXmlText(TiXmlDocument& doc, std::string_view text, TiXmlEncoding encoding)
{
    // Without a NUL, find gives npos and substr takes the whole text.
    std::string copy(text.substr(0, text.find('\0')));
    copy.append(kPadding, '\0');
    doc.Parse(copy.c_str(), nullptr, encoding);
}

bool LoadXmlFile(TiXmlDocument& doc, const std::string& path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes || bytes->empty()) return false;
    std::string text;
    text.reserve(bytes->size());
    for (std::size_t i = 0; i < bytes->size() && (*bytes)[i] != '\0'; ++i) {
        if ((*bytes)[i] == '\r') {
            text += '\n';
            // Swallows the LF of a pair, so CR LF CR becomes two LFs, not three.
            if (i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') ++i;
        } else {
            text += (*bytes)[i];
        }
    }
    ParseXmlText(doc, text, TIXML_DEFAULT_ENCODING);
    return !doc.Error();
}

} // namespace orv
