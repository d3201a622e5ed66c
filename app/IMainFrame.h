#pragma once
// The main frame as the skinned windows reach it. The frame publishes itself
// while it is created (SetMainFrameInstance) and withdraws when it goes;
// tests publish their own. Null means there is no main frame.
#include <functional>

#include "framework/core/Types.h"

class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    // A freshly built game address (reloads pass TRUE), handed to done on
    // the user-interface thread: at once when no request is needed, else
    // when the signing server has answered; empty on any failure. done is
    // never called once the frame is gone.
    virtual void RequestGameUrl(BOOL refresh, std::function<void(const CString& address)> done) = 0;
};

void SetMainFrameInstance(IMainFrame* frame);
IMainFrame* GetMainFrameInstance();
