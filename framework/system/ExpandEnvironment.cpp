/*
 * Scans the text once from left to right, copying plain stretches and looking up the name between
 * each pair of percent signs. Inserted values are not scanned again.
 */
#include "framework/system/ExpandEnvironment.h"

#include <cstdlib>

#include "framework/core/Text.h"

namespace orv {

CString ExpandEnvironmentStrings(const CString& text)
{
    CString out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find(L'%', i);
        if (open == CString::npos) {
            out.append(text, i, CString::npos);
            break;
        }
        out.append(text, i, open - i);
        const std::size_t close = text.find(L'%', open + 1);
        if (close == CString::npos) {
            out.append(text, open, CString::npos);
            break;
        }
        const CString name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(WideToUtf8(name).c_str());
        if (value) {
            out += Utf8ToWide(value);
        } else {
            // Both signs are used up even when nothing is replaced: with A unset and B=1, "%A%B%"
            // stays unchanged, because the second sign cannot open "%B%".
            out.append(text, open, close - open + 1);
        }
        i = close + 1;
    }
    return out;
}

} // namespace orv
