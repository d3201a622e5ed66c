#pragma once
// libcurl, loaded at the first transfer instead of with the program. Most
// starts fetch nothing before the game opens, and the library brings its TLS,
// LDAP and SSH stacks along: megabytes of every start's memory.
#include <curl/curl.h>

namespace orv {

class CCurlLibrary {
public:
    // The library, loaded and initialised once, from any thread; null when it
    // cannot be loaded (every transfer then fails as a download would).
    static const CCurlLibrary* Get();

    // The functions of the same names (curl_easy_init, ...).
    CURL* (*easy_init)() { nullptr };
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) { nullptr };
    CURLcode (*easy_perform)(CURL*) { nullptr };
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) { nullptr };
    void (*easy_cleanup)(CURL*) { nullptr };
    curl_slist* (*slist_append)(curl_slist*, const char*) { nullptr };
    void (*slist_free_all)(curl_slist*) { nullptr };
    CURLU* (*url)() { nullptr };
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) { nullptr };
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int) { nullptr };
    void (*url_cleanup)(CURLU*) { nullptr };
    void (*free)(void*) { nullptr };

private:
    bool Load();
};

} // namespace orv
