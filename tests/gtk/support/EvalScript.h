#pragma once
// Runs script in a web view's page and gives its value as text ("error: ..."
// when it throws), pumping the loop until the answer is in.
#include <string>

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include "tests/gtk/GtkTestSupport.h"

namespace orv::gtktest {

inline std::string EvalScript(WebKitWebView* view, const std::string& script)
{
    struct Result {
        bool done = false;
        std::string text;
    } result;
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            auto* r = static_cast<Result*>(data);
            GError* error = nullptr;
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error)) {
                char* text = jsc_value_to_string(value);
                r->text = text;
                g_free(text);
                g_object_unref(value);
            } else {
                r->text = std::string("error: ") + error->message;
                g_error_free(error);
            }
            r->done = true;
        },
        &result);
    EXPECT_TRUE(PumpUntil([&] { return result.done; }, 15000));
    return result.text;
}

} // namespace orv::gtktest
