#pragma once
// The process-wide holder of the parsed skin document (resource "XML" 401).
// It keeps no model of its own: every query walks the document again and
// fills records that belong to the caller.
#include <vector>

#include <tinyxml.h>

#include "framework/core/Types.h"
#include "skin/SkinRecords.h"

class SkinManager {
public:
    // The first call creates the store and parses the built-in skin.
    static SkinManager* GetInstance();
    // Tests: drops the store, so that the next GetInstance parses the skin
    // resource again (for instance one a test has registered).
    static void ResetInstanceForTesting();

    SkinManager();
    ~SkinManager();
    SkinManager(const SkinManager&) = delete;
    SkinManager& operator=(const SkinManager&) = delete;

    int GetWindowDesc(SkinWindowDesc& desc);
    int GetImages(const CString& window, std::vector<SkinImageDesc>& images);
    int GetRects(const CString& window, std::vector<SkinRectDesc>& rects);
    int GetButtons(const CString& window, std::vector<SkinButtonDesc>& buttons);
    int GetTexts(const CString& window, std::vector<SkinTextDesc>& texts);
    BOOL GetFont(SkinFontDesc& font);
    CString GetLogoFile();

private:
    void Load();
    const TiXmlElement* Root() const;
    const TiXmlElement* FindWindow(const CString& name) const;

    TiXmlDocument m_doc;
    CString m_logoFile;
};
