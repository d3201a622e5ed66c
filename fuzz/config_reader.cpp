// The configuration document (resource "XML" 400) as the store reads it:
// every getter, and attribute names taken from the document itself.
#include <cstddef>
#include <cstdint>

#include "config/ClientConfig.h"
#include "framework/system/Resources.h"
#include "framework/core/Text.h"
#include "fuzz/FuzzSupport.h"

namespace {

void CheckValue(const CString& value)
{
    // The store hands out decoded text: no NUL, no surrogate halves, nothing
    // outside Unicode.
    for (wchar_t c : value) {
        FUZZ_CHECK(c != L'\0');
        FUZZ_CHECK(!(c >= 0xD800 && c <= 0xDFFF));
        FUZZ_CHECK(std::uint32_t(c) <= 0x10FFFF);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orv::fuzz::PrivateHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    orv::RegisterResource("XML", 400, std::vector<unsigned char>(data, data + size));
    {
        // Only the document part: the per-user settings and the machine
        // preparation have targets of their own and are not run here. The
        // store never loaded its settings, so its destructor writes nothing.
        ClientConfig config;
        config.LoadDocument();

        const CString values[] = {
            config.GetRunPlugin(),  config.GetUserClientAbout(), config.GetHomeUrl(),    config.GetGwUrl(),
            config.GetGameCheck(),  config.GetBbsUrl(),          config.GetPaymentUrl(), config.GetKfUrl(),
            config.GetConfigParam(), config.GetLoginCheck(),     config.GetQuitTip(),    config.GetCache(),
            config.GetGwLink(),     config.GetUserInfoUrl(),     config.GetPwKey(),
            config.GetAttribute("noRename"), config.GetAttribute("noLink"), config.GetAttribute("noGWLink"),
            config.GetAttribute(""),
        };
        for (const CString& value : values) CheckValue(value);
        // The switches are read as numbers.
        (void)orv::Wtoi(values[15]);

        // Every attribute the document's CONFIG element carries reads back as
        // its own UTF-8 text, decoded; nothing is cached between calls.
        if (const TiXmlElement* root = config.m_doc.FirstChildElement()) {
            if (const TiXmlElement* element = root->FirstChildElement()) {
                for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                    const CString value = config.GetAttribute(a->Name());
                    // A repeated name reads as its first occurrence.
                    const char* first = element->Attribute(a->Name());
                    FUZZ_CHECK(first != nullptr);
                    FUZZ_CHECK(value == orv::Utf8ToWide(first));
                    FUZZ_CHECK(config.GetAttribute(a->Name()) == value);
                    CheckValue(value);
                }
            }
        } else {
            for (const CString& value : values) FUZZ_CHECK(value.empty());
        }
        FUZZ_CHECK(config.m_strRegKey.empty());
    }
    orv::ResetResourceOverrides();
    return 0;
}
