#pragma once
// Every XML text goes to TinyXML through here.
//
// TinyXML 2.6 steps over the end of a text that stops inside a UTF-8
// sequence: it skips the whole length the lead byte announces, over the
// terminating NUL, and parses on in whatever lies behind it (the rest of the
// buffer after an embedded NUL, or memory past the buffer's end). So it only
// ever sees a private copy of the text with enough NULs behind it.
#include <string>
#include <string_view>

#include <tinyxml.h>

namespace orv {

// Parses the text up to its first NUL, as a C string ends; doc.Error() tells
// how it went. Line ends are left as they are.
void ParseXmlText(TiXmlDocument& doc, std::string_view text, TiXmlEncoding encoding);

// What TiXmlDocument::LoadFile does (the whole file, CR LF and a lone CR
// made LF, the encoding left to the parser), through ParseXmlText. False
// when the file cannot be read, is empty, or does not parse.
bool LoadXmlFile(TiXmlDocument& doc, const std::string& path);

} // namespace orv
