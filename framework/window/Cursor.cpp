/*
 * Maps numeric system cursor ids to shapes through one constant table whose entries' addresses
 * double as the cursor handles. LoadCursor turns an id into a handle, SetCursor and GetCursor
 * exchange handles with the input router, and CursorShapeOf and CursorOf convert between handle
 * and shape.
 */
#include "framework/window/Cursor.h"

#include "framework/window/CInputRouter.h"

namespace {

struct SystemCursor {
    UINT id;
    orv::CursorShape shape;
};

constexpr SystemCursor kCursors[] = {
    {32512, orv::CursorShape::Arrow},  {32513, orv::CursorShape::IBeam},  {32514, orv::CursorShape::Wait},
    {32642, orv::CursorShape::SizeNWSE}, {32643, orv::CursorShape::SizeNESW}, {32644, orv::CursorShape::SizeWE},
    {32645, orv::CursorShape::SizeNS}, {32649, orv::CursorShape::Hand},
};

// A handle is the address of its entry in the table.
HCURSOR HandleOf(const SystemCursor& c) { return reinterpret_cast<HCURSOR>(const_cast<SystemCursor*>(&c)); }

} // namespace

HCURSOR LoadCursor(HINSTANCE hInstance, LPCWSTR name)
{
    if (hInstance || !IS_INTRESOURCE(name)) return nullptr;
    UINT id = UINT(reinterpret_cast<std::uintptr_t>(name));
    for (const auto& c : kCursors)
        if (c.id == id) return HandleOf(c);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) { return orv::CInputRouter::Instance().SetCursor(cursor); }

HCURSOR GetCursor() { return orv::CInputRouter::Instance().GetCursor(); }

namespace orv {

CursorShape CursorShapeOf(HCURSOR cursor)
{
    // Addresses are compared and the handle is never dereferenced, so null or an unknown handle
    // falls through to Arrow.
    for (const auto& c : kCursors)
        if (HandleOf(c) == cursor) return c.shape;
    return CursorShape::Arrow;
}

HCURSOR CursorOf(CursorShape shape)
{
    for (const auto& c : kCursors)
        if (c.shape == shape) return HandleOf(c);
    return nullptr;
}

} // namespace orv
