#pragma once
// The process-wide configuration store: the built-in CLIENTCONFIG document
// (resource "XML" 400), the per-user settings kept with it, and the
// per-start preparation of the machine that its one-time load runs.
#include <functional>
#include <tinyxml.h>

#include "framework/core/Types.h"

// The program's version (resource VERSION 1); "1.0.0.1" when it has none.
CString ClientVersion();

// "<userClientAbout> Ver <ClientVersion()>": tray tip, game window title,
// caption of the quit confirmation.
CString GetClientTitle();

class ClientConfig {
public:
    // What the machine preparation needs from outside the store.
    struct EnvironmentInputs {
        // The running program; empty means GetModulePath(TRUE).
        CString strExePath;
        // Major version of the web engine; empty or 0 means unknown.
        std::function<int()> webEngineMajorVersion;
    };

    // The store; the first call creates it, publishes it, then loads it, so
    // code reached from inside Load() gets this same, partly loaded store.
    static ClientConfig* Instance();
    // Deletes the published store (its destructor saves the settings); the
    // next Instance() builds and loads a new one.
    static void DestroyInstance();
    // Inputs of every later PrepareEnvironment(); set before the first Instance().
    static void SetEnvironmentInputs(EnvironmentInputs inputs);
    static EnvironmentInputs GetEnvironmentInputs();

    ClientConfig();
    ~ClientConfig();
    ClientConfig(const ClientConfig&) = delete;
    ClientConfig& operator=(const ClientConfig&) = delete;

    // LoadDocument, then the per-user settings, then the machine preparation.
    void Load();
    void LoadDocument();

    // The attribute of the document's first element's first element child
    // (found by position, not by name); name is case-sensitive. Empty when
    // absent. Not trimmed.
    CString GetAttribute(const char* name) const;

    CString GetRunPlugin() const { return GetAttribute("runPlugin"); }
    CString GetUserClientAbout() const { return GetAttribute("userClientAbout"); }
    CString GetHomeUrl() const { return GetAttribute("homeUrl"); }
    CString GetGwUrl() const { return GetAttribute("gwUrl"); }
    CString GetGameCheck() const { return GetAttribute("gameCheck"); }
    CString GetBbsUrl() const { return GetAttribute("bbsUrl"); }
    CString GetPaymentUrl() const { return GetAttribute("paymentUrl"); }
    CString GetKfUrl() const { return GetAttribute("kfUrl"); }
    CString GetConfigParam() const { return GetAttribute("configParam"); }
    CString GetLoginCheck() const { return GetAttribute("loginCheck"); }
    CString GetQuitTip() const { return GetAttribute("quitTip"); }
    CString GetCache() const { return GetAttribute("cache"); }
    CString GetGwLink() const { return GetAttribute("gwLink"); }
    CString GetUserInfoUrl() const { return GetAttribute("userInfoUrl"); }
    // A secret of the build: for the game-address signature only, never shown or logged.
    CString GetPwKey() const { return GetAttribute("pwKey"); }

    // Per-user settings under HKEY_CURRENT_USER\SOFTWARE\Lunvale\<userClientAbout>.
    void LoadUserSettings();
    void SaveUserSettings();
    bool WriteSetting(const CString& name, const CString& text);

    // Plug-in probe, relocation of the program, desktop entries, web-engine
    // feature values. Every step is silent and independent of the others.
    void PrepareEnvironment();
    void PrepareEnvironment(const EnvironmentInputs& inputs);

    TiXmlDocument m_doc;
    int m_nHotKey { 0 };
    int m_nUseHotKey { 0 };
    int m_nAlwaysTop { 0 };
    CString m_strPid;
    CString m_strAdid;
    CString m_strPluginServerPath;
    CString m_strWndClass;
    CString m_strRegKey;
};
