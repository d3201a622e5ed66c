#pragma once
// A font for captions: a family, an em size in pixels and style bits. When the
// family is not installed the generic sans-serif family is used; a size below
// 1 gives no font at all (IsNull), and text in it is not drawn.
#include "framework/draw/CairoFwd.h"
#include "framework/core/Types.h"

constexpr int FontStyleRegular = 0;
constexpr int FontStyleBold = 1;
constexpr int FontStyleItalic = 2;
constexpr int FontStyleUnderline = 4;
constexpr int FontStyleStrikeout = 8;

constexpr const wchar_t* kGenericSansSerif = L"sans-serif";

class CTextFont {
public:
    CTextFont(const CString& family, float emSize, int style);
    ~CTextFont();
    CTextFont(const CTextFont&) = delete;
    CTextFont& operator=(const CTextFont&) = delete;

    bool IsNull() const { return m_desc == nullptr; }
    // The family text is laid out in: the requested one or the fallback.
    const CString& GetFamily() const { return m_family; }
    float GetSize() const { return m_size; }
    int GetStyle() const { return m_style; }

    // Whether fontconfig knows a family of that name (ignoring case); the
    // generic names (sans-serif, serif, monospace) always count.
    static bool IsFamilyInstalled(const CString& family);

    PangoFontDescription* GetDescription() const { return m_desc; }

private:
    PangoFontDescription* m_desc { nullptr };
    CString m_family;
    float m_size { 0 };
    int m_style { 0 };
};
