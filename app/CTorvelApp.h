#pragma once
// The application object: brings the back end up, derives the start-up
// values from the command line, hands them to the player's running client
// if one runs, else creates the configuration store and the hidden main frame; at the end destroys the store, which saves the
// per-user settings.
#include "framework/window/CWinApp.h"

class ClientConfig;

class CTorvelApp : public CWinApp {
public:
    CTorvelApp();

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL OnCmdMsg(UINT nID, int nCode) override;

    void OnAppAbout();

    // Claims the one client of this program (named by its product) and
    // player on the desktop's session; false when another process runs it
    // and was handed `address`.
    static bool ClaimClient(const CString& product, const CString& userName, const CString& address);

    ClientConfig* m_pConfig { nullptr };
};
