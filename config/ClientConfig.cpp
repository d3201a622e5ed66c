#include "config/ClientConfig.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "common/ModulePath.h"
#include "config/DesktopEntries.h"
#include "config/Environment.h"
#include "framework/system/Files.h"
#include "framework/system/Registry.h"
#include "framework/system/Resources.h"
#include "framework/shell/Shell.h"
#include "framework/core/Text.h"
#include "framework/system/XmlText.h"
#include "framework/web/WebEngine.h"

namespace {

ClientConfig* g_pInstance = nullptr;

ClientConfig::EnvironmentInputs& Inputs()
{
    static ClientConfig::EnvironmentInputs inputs;
    return inputs;
}

constexpr REGSAM kReadWrite = KEY_READ | KEY_WRITE;

// A string value as the settings accept it: REG_SZ or REG_EXPAND_SZ,
// NUL-terminated, at most 1023 characters. Anything else counts as missing.
bool ReadStringValue(HKEY hKey, const wchar_t* name, CString& text)
{
    char16_t buffer[1024] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS)
        return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    if (size < sizeof(char16_t) || size % sizeof(char16_t) != 0) return false;
    const std::size_t units = size / sizeof(char16_t);
    if (buffer[units - 1] != u'\0') return false;
    // Read as a C string: the text ends at its first NUL.
    text = orv::FromUtf16(std::u16string_view(buffer));
    return true;
}

LSTATUS OpenOrCreateKey(const CString& path, HKEY* hKey)
{
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, kReadWrite, hKey) == ERROR_SUCCESS) return ERROR_SUCCESS;
    return RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite,
                           nullptr, hKey, nullptr);
}

bool SetStringValue(HKEY hKey, const CString& name, const CString& text)
{
    const std::vector<BYTE> bytes = orv::RegStringBytes(text);
    return RegSetValueExW(hKey, name.c_str(), 0, REG_SZ, bytes.data(), DWORD(bytes.size())) == ERROR_SUCCESS;
}

CString FormatInt(int value) { return std::to_wstring(value); }

// The per-process feature values of the web engine, in the order they are written.
struct FeatureControl {
    const wchar_t* name;
    DWORD value; // FEATURE_BROWSER_EMULATION: from the engine version
};
constexpr FeatureControl kFeatureControls[] = {
    {L"FEATURE_BROWSER_EMULATION", 0},
    {L"FEATURE_GPU_RENDERING", 1},
    {L"FEATURE_MAXCONNECTIONSPERSERVER", 6},
    {L"FEATURE_MAXCONNECTIONSPER1_0SERVER", 6},
    {L"FEATURE_ALIGNED_TIMERS", 1},
    {L"FEATURE_ALLOW_HIGHFREQ_TIMERS", 1},
    {L"FEATURE_BEHAVIORS", 1},
    {L"FEATURE_LOCALMACHINE_LOCKDOWN", 0},
    {L"FEATURE_OBJECT_CACHING", 1},
    {L"FEATURE_SCRIPTURL_MITIGATION", 1},
};
constexpr wchar_t kFeatureControlKey[] = L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
constexpr wchar_t kPluginClassKey[] = L"CLSID\\{b2e8d85e-c0c5-48df-8dbc-1359b339ae32}\\InprocServer32";

// A feature's DWORD value for the program; nullopt when it has none.
std::optional<DWORD> FeatureValue(const wchar_t* feature, const CString& valueName)
{
    HKEY hKey = nullptr;
    const CString keyPath = CString(kFeatureControlKey) + feature;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = REG_NONE, value = 0, size = sizeof value;
    const bool found = RegQueryValueExW(hKey, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                        &size) == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value;
    RegCloseKey(hKey);
    return found ? std::optional<DWORD>(value) : std::nullopt;
}

} // namespace

CString ClientVersion()
{
    const orv::ResourceBytes version = orv::FindResource("VERSION", 1);
    if (!version.data || version.size == 0) return L"1.0.0.1";
    return orv::Utf8ToWide(std::string(reinterpret_cast<const char*>(version.data), version.size));
}

CString GetClientTitle()
{
    return ClientConfig::Instance()->GetUserClientAbout() + L" Ver " + ClientVersion();
}

ClientConfig* ClientConfig::Instance()
{
    if (!g_pInstance) {
        g_pInstance = new ClientConfig();
        g_pInstance->Load();
    }
    return g_pInstance;
}

void ClientConfig::DestroyInstance()
{
    delete g_pInstance; // the destructor clears the published pointer
}

void ClientConfig::SetEnvironmentInputs(EnvironmentInputs inputs)
{
    Inputs() = std::move(inputs);
}

ClientConfig::EnvironmentInputs ClientConfig::GetEnvironmentInputs() { return Inputs(); }

ClientConfig::ClientConfig() = default;

ClientConfig::~ClientConfig()
{
    SaveUserSettings();
    if (g_pInstance == this) g_pInstance = nullptr;
}

void ClientConfig::Load()
{
    LoadDocument();
    LoadUserSettings();
    PrepareEnvironment();
}

void ClientConfig::LoadDocument()
{
    const orv::ResourceBytes resource = orv::FindResource("XML", 400);
    if (!resource.data || resource.size == 0) return;

    // One byte longer than the resource and zero-filled: the text is
    // NUL-terminated and ends at its first NUL.
    std::vector<char> buffer(resource.size + 1, '\0');
    std::copy(resource.data, resource.data + resource.size, buffer.begin());
    const std::size_t length = std::char_traits<char>::length(buffer.data());

    // CR LF and a lone CR both become LF.
    std::size_t out = 0;
    for (std::size_t in = 0; in < length; ++in) {
        if (buffer[in] == '\r') {
            buffer[out++] = '\n';
            if (in + 1 < length && buffer[in + 1] == '\n') ++in;
        } else {
            buffer[out++] = buffer[in];
        }
    }
    buffer[out] = '\0';

    orv::ParseXmlText(m_doc, std::string_view(buffer.data(), out), TIXML_DEFAULT_ENCODING);
}

CString ClientConfig::GetAttribute(const char* name) const
{
    const TiXmlElement* root = m_doc.FirstChildElement();
    if (!root) return {};
    const TiXmlElement* config = root->FirstChildElement();
    if (!config) return {};
    const char* value = config->Attribute(name);
    if (!value) return {};
    return orv::Utf8ToWide(value);
}

void ClientConfig::LoadUserSettings()
{
    m_strRegKey = L"SOFTWARE\\Lunvale\\" + GetUserClientAbout();
    HKEY hKey = nullptr;
    if (OpenOrCreateKey(m_strRegKey, &hKey) != ERROR_SUCCESS) return;

    struct IntSetting {
        const wchar_t* name;
        int* field;
    };
    const IntSetting ints[] = {{L"UseHotKey", &m_nUseHotKey}, {L"AlwaysTop", &m_nAlwaysTop}, {L"HotKey", &m_nHotKey}};
    for (const auto& setting : ints) {
        CString text;
        if (ReadStringValue(hKey, setting.name, text))
            *setting.field = orv::Atoi(orv::WideToUtf8(text));
        else
            SetStringValue(hKey, setting.name, FormatInt(*setting.field));
    }

    ReadStringValue(hKey, L"PID", m_strPid);
    ReadStringValue(hKey, L"ADID", m_strAdid);
    RegCloseKey(hKey);
}

void ClientConfig::SaveUserSettings()
{
    WriteSetting(L"AlwaysTop", FormatInt(m_nAlwaysTop));
    WriteSetting(L"UseHotKey", FormatInt(m_nUseHotKey));
    WriteSetting(L"HotKey", FormatInt(m_nHotKey));
}

bool ClientConfig::WriteSetting(const CString& name, const CString& text)
{
    // A store that never loaded its settings has no key to write to.
    if (m_strRegKey.empty()) return false;
    HKEY hKey = nullptr;
    if (OpenOrCreateKey(m_strRegKey, &hKey) != ERROR_SUCCESS) return false;
    const bool written = SetStringValue(hKey, name, text);
    RegCloseKey(hKey);
    return written;
}

void ClientConfig::PrepareEnvironment()
{
    PrepareEnvironment(Inputs());
}

void ClientConfig::PrepareEnvironment(const EnvironmentInputs& inputs)
{
    // 1. Is the game's plug-in registered?
    HKEY hPlugin = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kPluginClassKey, 0, KEY_READ, &hPlugin) == ERROR_SUCCESS) {
        CString path;
        if (ReadStringValue(hPlugin, nullptr, path)) m_strPluginServerPath = path;
        RegCloseKey(hPlugin);
    }
    if (m_strPluginServerPath.empty()) m_strPluginServerPath = FindPluginMarker();

    // 2. The product's own folder and the program's place in it. A product
    // name that cannot be a file name gets neither.
    const CString productName = GetUserClientAbout();
    const auto safeName = SafeFileName(productName);
    CString dataFolder, target;
    if (safeName) {
        dataFolder = GetProductDataFolder(*safeName);
        target = dataFolder + L"/" + *safeName;
    }

    // 3. Move the program there, unless it runs from there already.
    const CString exePath = inputs.strExePath.empty() ? GetModulePath(TRUE) : inputs.strExePath;
    if (!target.empty() && !orv::EqualsNoCase(target, exePath) && orv::Wtoi(GetAttribute("noRename")) == 0)
        RelocateProgram(exePath, target);

    // Left where it was started, the program is what its entry must start.
    const CString programTarget = orv::Wtoi(GetAttribute("noRename")) == 0 ? target : exePath;

    // 4.-6. Desktop entries, each only when missing.
    const CString desktop = GetDesktopFolder();
    // The product icon, written beside the program when an entry needs it.
    auto icon = [&, written = false, path = CString()]() mutable {
        if (!written && safeName) path = WriteProductIcon(dataFolder, *safeName);
        written = true;
        return path;
    };
    // The program goes on the desktop and into the applications menu (the
    // only place GNOME starts programs from); an entry of ours whose program
    // was moved or removed is written anew.
    if (orv::Wtoi(GetAttribute("noLink")) == 0 && safeName) {
        const CString windowClass = ClientAppID(productName);
        for (const CString& folder : {desktop, GetApplicationsFolder()}) {
            const CString entry = folder + L"/" + *safeName + L".desktop";
            if (!ProgramEntryWanted(entry)) continue;
            ::unlink(orv::WideToUtf8(entry).c_str());
            if (CreateProgramEntry(entry, productName, programTarget, icon(), dataFolder, windowClass) && folder == desktop)
                orv::MarkLauncherTrusted(entry);
        }
    }
    if (orv::Wtoi(GetAttribute("noGWLink")) == 0) {
        const CString linkName = GetGwLink();
        if (const auto safeLink = SafeFileName(linkName)) {
            const CString entry = desktop + L"/" + *safeLink + L".desktop";
            if (!orv::PathExists(orv::WideToUtf8(entry)) && CreateLinkEntry(entry, linkName, GetGwUrl(), icon()))
                orv::MarkLauncherTrusted(entry);
        }
    }

    // 7. The web engine's per-program feature values, under keys that exist.
    const int engineMajor = inputs.webEngineMajorVersion ? inputs.webEngineMajorVersion() : 0;
    const CString valueName = exePath.substr(exePath.rfind(L'/') + 1);
    // Without a program name the values would land on the keys' default values.
    if (valueName.empty()) {
        orv::SetWebEngineFeatures({});
        return;
    }
    for (const auto& feature : kFeatureControls) {
        const CString keyPath = CString(kFeatureControlKey) + feature.name;
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, kReadWrite, &hKey) != ERROR_SUCCESS) continue;
        DWORD value = feature.value;
        if (CString(feature.name) == L"FEATURE_BROWSER_EMULATION") value = GetBrowserEmulationValue(engineMajor);
        DWORD type = REG_NONE;
        DWORD current = 0;
        DWORD size = sizeof current;
        if (RegQueryValueExW(hKey, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&current), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            RegSetValueExW(hKey, valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(hKey);
    }
    // What the engine has of them: GPU rendering, as stored (0 turns it off).
    orv::WebEngineFeatures features;
    features.hardwareAcceleration = FeatureValue(L"FEATURE_GPU_RENDERING", valueName).value_or(1) != 0;
    orv::SetWebEngineFeatures(features);
}
