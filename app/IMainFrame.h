#pragma once
// The main frame as the skinned windows reach it. The frame publishes itself
// while it is created (SetMainFrameInstance) and withdraws when it goes;
// tests publish their own. Null means there is no main frame.
#include "framework/core/Types.h"

class IMainFrame {
public:
    virtual ~IMainFrame() = default;
    // The signed game address; empty on any failure. Reloads pass TRUE.
    virtual CString BuildGameUrl(BOOL refresh) = 0;
};

void SetMainFrameInstance(IMainFrame* frame);
IMainFrame* GetMainFrameInstance();
