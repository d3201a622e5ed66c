/*
 * Keeps one shared copy of the links; a later Set replaces it whole.
 */
#include "browser/IEViewLinks.h"

namespace orv {

namespace {
IEViewLinks g_links;
} // namespace

void SetIEViewLinks(const IEViewLinks& links)
{
    g_links = links;
}

const IEViewLinks& GetIEViewLinks()
{
    return g_links;
}

} // namespace orv
