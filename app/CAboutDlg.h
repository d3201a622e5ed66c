#pragma once
// The About box (dialog 100): icon, product line, publisher line, OK.
#include "framework/shell/CDialogEx.h"

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();
};
