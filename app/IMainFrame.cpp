/*
 * Keeps one unowned pointer to the current main frame, null until set.
 */
#include "app/IMainFrame.h"

namespace {
IMainFrame* g_mainFrame = nullptr;
} // namespace

void SetMainFrameInstance(IMainFrame* frame) { g_mainFrame = frame; }

IMainFrame* GetMainFrameInstance() { return g_mainFrame; }
