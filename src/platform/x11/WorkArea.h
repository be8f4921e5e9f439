#pragma once

#include "platform/ScreenSpace.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace quillamore {

// The space panels and docks reserve, per monitor. Pure arithmetic in root coordinates (top-left
// origin, y down, whole pixels).
namespace x11 {

using PixelRect = quillamore::PixelRect;

// A dock's reservation as _NET_WM_STRUT_PARTIAL states it: widths from the root edges and the
// inclusive ranges along them.
struct Strut {
    quint32 left = 0, right = 0, top = 0, bottom = 0;
    quint32 leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    quint32 topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // Twelve values of _NET_WM_STRUT_PARTIAL; nothing when fewer are given.
    static std::optional<Strut> fromPartial(const std::vector<quint32>& values);
    // Four values of _NET_WM_STRUT, widened to the full length of each root edge.
    static std::optional<Strut> fromPlain(const std::vector<quint32>& values, int rootWidth, int rootHeight);
};

// The monitor less every strut edge that overlaps it.
PixelRect workArea(const PixelRect& monitor, const std::vector<Strut>& struts, int rootWidth, int rootHeight);

} // namespace x11

} // namespace quillamore
