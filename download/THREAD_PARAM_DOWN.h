#pragma once
// One download task and, once it has finished, its result.
#include <cstdint>

#include "framework/core/Types.h"

struct THREAD_PARAM_DOWN {
    CString strName;       // carried along; the main frame keeps the address here too
    CString strUrl;        // address to download; in a stored result, the local file's path
    CString strSavePath;   // target path, may hold %NAME% references; empty: the download cache
    CString strExtra;      // carried along
    int nFileSize { 0 };   // > 0: a target file of exactly this size is not downloaded again
    std::uint64_t nMaxBytes { 0 }; // > 0: a longer body fails the download; 0: the package limit
    UINT nMsg { 0 };       // posted to hNotifyWnd when the task ends
    int nID { 0 };         // given by AddTask; the message's lParam
    BOOL bRetry { FALSE }; // a failed download is tried again, about once a second
    int nExtra { 0 };      // carried along
    HWND hNotifyWnd { nullptr };
};
