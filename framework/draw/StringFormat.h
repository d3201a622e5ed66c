/*
 * Carries the layout choices for one caption as a small value that CGraphics::DrawString reads.
 * The setters only store what they are given.
 */
#pragma once
// How a caption is laid out in its rectangle: horizontal and vertical
// alignment, what happens to text that does not fit, and whether it wraps.
#include "framework/core/Types.h"

// DrawString takes near as left or top and far as right or bottom, depending on the axis.
enum StringAlignment {
    StringAlignmentNear = 0,
    StringAlignmentCenter = 1,
    StringAlignmentFar = 2,
};

// DrawString treats the character and word ellipsis alike, at the end of the text; the path
// ellipsis goes in the middle.
enum StringTrimming {
    StringTrimmingNone = 0,
    StringTrimmingCharacter = 1,
    StringTrimmingWord = 2,
    StringTrimmingEllipsisCharacter = 3,
    StringTrimmingEllipsisWord = 4,
    StringTrimmingEllipsisPath = 5,
};

constexpr DWORD StringFormatFlagsNoWrap = 0x00001000u;
constexpr DWORD StringFormatFlagsNoClip = 0x00004000u;

class CStringFormat {
public:
    CStringFormat() = default;
    explicit CStringFormat(DWORD flags) : m_flags(flags) {}

    void SetAlignment(StringAlignment align) { m_align = align; }
    void SetLineAlignment(StringAlignment align) { m_lineAlign = align; }
    void SetTrimming(StringTrimming trimming) { m_trimming = trimming; }
    // Replaces the whole set, so flags to be combined must be passed together: 0x1000 | 0x4000
    // gives 0x5000.
    void SetFormatFlags(DWORD flags) { m_flags = flags; }

    StringAlignment GetAlignment() const { return m_align; }
    StringAlignment GetLineAlignment() const { return m_lineAlign; }
    StringTrimming GetTrimming() const { return m_trimming; }
    DWORD GetFormatFlags() const { return m_flags; }

private:
    StringAlignment m_align { StringAlignmentNear };
    StringAlignment m_lineAlign { StringAlignmentNear };
    StringTrimming m_trimming { StringTrimmingCharacter };
    DWORD m_flags { 0 };
};
