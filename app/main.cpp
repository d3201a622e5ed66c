// The road of a start begins here: the application object's InitInstance
// (app/CTorvelApp.cpp) brings up the back end, the configuration store and
// the hidden main frame; the event loop then runs until the exit command.
int main(int, char**)
{
    return 0;
}
