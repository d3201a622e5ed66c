/*
 * Loads libcurl with dlopen at the first Get and fills a table of function pointers that callers
 * use instead of linked symbols. Get runs Load under a once_flag and keeps its verdict, so later
 * calls return the same object or the same null: a failed load is not tried again.
 */
#include "framework/system/CCurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace orv {

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function)
{
    // The cast takes the type from the member passed in, so a declaration that differs from the
    // library's still compiles and goes wrong only when called.
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

} // namespace

const CCurlLibrary* CCurlLibrary::Get()
{
    static CCurlLibrary library;
    static bool loaded = false;
    static std::once_flag once;
    std::call_once(once, [] { loaded = library.Load(); });
    return loaded ? &library : nullptr;
}

bool CCurlLibrary::Load()
{
    // The run-time name of the ABI the headers describe (4 since 2006). Never unloaded.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return false;
    using GlobalInit = CURLcode (*)(long);
    GlobalInit globalInit = nullptr;
    // The chain stops at the first missing symbol and leaves the later pointers null; Get then
    // returns null, so no caller sees a half-filled table.
    const bool found = Resolve(library, "curl_global_init", globalInit) &&
                       Resolve(library, "curl_easy_init", easy_init) &&
                       Resolve(library, "curl_easy_setopt", easy_setopt) &&
                       Resolve(library, "curl_easy_perform", easy_perform) &&
                       Resolve(library, "curl_easy_getinfo", easy_getinfo) &&
                       Resolve(library, "curl_easy_cleanup", easy_cleanup) &&
                       Resolve(library, "curl_slist_append", slist_append) &&
                       Resolve(library, "curl_slist_free_all", slist_free_all) &&
                       Resolve(library, "curl_url", url) && Resolve(library, "curl_url_set", url_set) &&
                       Resolve(library, "curl_url_get", url_get) && Resolve(library, "curl_url_cleanup", url_cleanup) &&
                       Resolve(library, "curl_free", free);
    return found && globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

} // namespace orv
