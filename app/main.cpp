// The road of a start begins here: CTorvelApp::InitInstance (app/CTorvelApp.cpp)
// brings up the back end, the configuration store (config/) and the hidden
// main frame (app/CMainFrame.cpp), which opens the login or the game window;
// the event loop then runs until the exit command.
#include "app/CTorvelApp.h"
#include "common/ModulePath.h"

namespace {
CTorvelApp theApp;
} // namespace

int main(int argc, char** argv)
{
    // Taken before the machine preparation moves the program file.
    GetModulePath(TRUE);
    return AfxWinMain(argc, argv);
}
