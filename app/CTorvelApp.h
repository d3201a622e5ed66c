#pragma once
// The application object: brings the back end up, derives the start-up
// values from the command line, creates the configuration store and the
// hidden main frame; at the end destroys the store, which saves the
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

    ClientConfig* m_pConfig { nullptr };
};
