// Fontconfig keeps its configuration and match caches (reached through
// Pango's per-thread font map) for the life of the process and never frees
// them; under the leak checker they would fail every test that draws text.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
