// Fontconfig keeps its configuration and match caches (reached through
// Pango's per-thread font map) for the life of the process and never frees
// them; under the leak checker they would fail every test that draws text.
//
// The client's transfers and the tests' servers speak TLS in this process
// through GIO's GnuTLS module, whose handshakes run on GLib's worker threads;
// the leak checker cannot read those threads' dynamic TLS at exit and stops
// with a fatal error. So threads' TLS is not scanned, and what GLib, GIO,
// libsoup and GnuTLS keep for the process's lifetime (reachable only from
// there) is not reported. Such stacks end in the libraries: GLib has no
// frame pointers, so the unwinder never reaches our frames in them anyway.
extern "C" const char* __lsan_default_options() { return "use_tls=0"; }

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libsoup-3.0.so\n"
           "leak:libgnutls.so\n"
           "leak:libgiognutls.so\n"
           "leak:_dlerror_run\n";
}
