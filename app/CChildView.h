#pragma once
// The frame's client child. The frame is never shown, so neither is this;
// it only takes the commands the frame offers it first.
#include "framework/window/CWnd.h"

class CChildView : public CWnd {
public:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

protected:
    void OnPaint() override;
};
