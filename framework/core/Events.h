#pragma once
// Waitable kernel-style objects: events that one thread sets and another waits
// for, and the handles of threads (signalled once the thread has ended).
// Waits sleep on a condition variable; nothing polls.
#include "framework/core/Types.h"

// An event. Security attributes and names are not supported (pass null): no
// object is shared between processes. Returns null on failure.
HANDLE CreateEventW(void* security, BOOL manualReset, BOOL initialState, const wchar_t* name);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT after ms milliseconds (INFINITE:
// no limit), WAIT_FAILED for a handle that is null or already closed.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// With waitAll FALSE: WAIT_OBJECT_0 + i of the lowest signalled index i.
// With waitAll TRUE: WAIT_OBJECT_0 once all are signalled at the same time.
// WAIT_FAILED for a count of 0 or above 64, or for any invalid handle.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms);

// Closes an event. A thread's handle belongs to its CWinThread and is closed
// by it. FALSE for a handle that is null or already closed.
BOOL CloseHandle(HANDLE handle);

namespace orv {

// The thread side of a thread handle (framework/core/CWinThread.cpp).
HANDLE CreateThreadHandle();
void SignalThreadEnded(HANDLE hThread, DWORD exitCode);
void CloseThreadHandle(HANDLE hThread);
// STILL_ACTIVE while the thread runs; FALSE for an invalid handle.
BOOL GetExitCodeThread(HANDLE hThread, DWORD* exitCode);

} // namespace orv

constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
