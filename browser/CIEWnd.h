#pragma once
// The plain pop-up window that carries the login window's web view; the
// login window places it over its browser area and shows it with itself.
#include "browser/CIEView.h"
#include "framework/window/CWnd.h"

class CIEWnd : public CWnd {
public:
    CIEWnd();
    ~CIEWnd() override;

    // Creates the window (hidden, no size yet) with its view filling it.
    virtual BOOL CreateWnd(HWND hParent, DWORD dwExStyle, DWORD dwStyle);

    CIEView m_view;

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnSize(UINT nType, int cx, int cy) override;
    // The desktop's close (Alt+F4 while the page has the keys) is the
    // owner's: the page never goes by itself and leaves a hole in its window.
    void OnClose() override;
};
