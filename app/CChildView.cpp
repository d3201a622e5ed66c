/*
 * Gives the child window a sunken client edge in place of a border and draws nothing.
 */
#include "app/CChildView.h"

BOOL CChildView::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CWnd::PreCreateWindow(cs)) return FALSE;
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    cs.style &= ~WS_BORDER;
    return TRUE;
}

void CChildView::OnPaint()
{
    PAINTSTRUCT ps;
    // Validates the update region; without it WM_PAINT would keep coming.
    BeginPaint(&ps);
    EndPaint(&ps);
}
