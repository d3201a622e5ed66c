/*
 * Compares the resource strings and caption constants with their exact wording, accents included,
 * so that a text damaged by a wrong encoding is noticed.
 */
#include <gtest/gtest.h>

#include "app/Strings.h"

TEST(Strings, TheClientsTextsAreWholeVietnamese)
{
    EXPECT_EQ(LoadResString(IDP_OLE_INIT_FAILED), L"Khởi tạo tài nguyên thất bại.");
    EXPECT_EQ(LoadResString(IDR_MAINFRAME), L"Orvessa");
    EXPECT_EQ(LoadResString(AFX_IDS_APP_TITLE), L"Orvessa");
    // An id that has no text gives an empty string.
    EXPECT_EQ(LoadResString(4711), L"");
    // kAboutNotice is not among these exact comparisons; only the loop below looks at it, so a
    // change in its wording passes here.
    EXPECT_EQ(CString(kAboutCaption), L"Về Orvessa");
    EXPECT_EQ(CString(kAboutVersionLine), L"Orvessa, bản 1.0");
    EXPECT_EQ(CString(kAboutOkCaption), L"OK");
    EXPECT_EQ(CString(kTrayShowText), L"Hiển thị giao diện chính");
    EXPECT_EQ(CString(kTrayExitText), L"Thoát");
    // No text carries the marks of lost letters.
    for (const CString& text : {LoadResString(IDP_OLE_INIT_FAILED), CString(kAboutCaption), CString(kAboutVersionLine),
                                CString(kAboutNotice), CString(kAboutOkCaption), CString(kTrayShowText),
                                CString(kTrayExitText)})
        EXPECT_EQ(text.find(L'?'), CString::npos);
}
