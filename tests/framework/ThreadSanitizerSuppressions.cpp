// The client's transfers hand work to GLib's worker threads (name lookups,
// the proxy resolver, TLS handshakes), and GLib, GIO, libsoup and libproxy
// synchronise those threads with futexes the race detector does not see, as
// they are not built for it. What those libraries do through the detector's
// interceptors (allocation, string and memory calls) is left out, so it does
// not report their own hand-offs as races; our code stays checked.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libglib-2.0.so\n"
           "called_from_lib:libgobject-2.0.so\n"
           "called_from_lib:libgio-2.0.so\n"
           "called_from_lib:libsoup-3.0.so\n"
           // GIO's modules come and go, which the detector does not allow for
           // libraries named above: their own races are named instead.
           "race:px_proxy_factory_get_proxies\n";
}
