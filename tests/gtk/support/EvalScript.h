#pragma once
// Runs script in a web view's page and gives its value as text ("error: ..."
// when it throws), pumping the loop until the answer is in.
#include <memory>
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
    };
    // The answer may come after the wait gave up (a busy page, a slow
    // machine): the callback then owns the result, never this frame.
    auto result = std::make_shared<Result>();
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<std::shared_ptr<Result>> owner(static_cast<std::shared_ptr<Result>*>(data));
            Result& r = **owner;
            GError* error = nullptr;
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), res, &error)) {
                char* text = jsc_value_to_string(value);
                r.text = text;
                g_free(text);
                g_object_unref(value);
            } else {
                r.text = std::string("error: ") + error->message;
                g_error_free(error);
            }
            r.done = true;
        },
        new std::shared_ptr<Result>(result));
    EXPECT_TRUE(PumpUntil([&] { return result->done; }, 15000));
    return result->done ? result->text : std::string("error: no answer in time");
}

} // namespace orv::gtktest
