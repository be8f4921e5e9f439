/*
 * Checks how the space reserved by panels and docks cuts down the usable rectangle of a monitor.
 * Each case builds struts from raw property numbers, hands them to workArea with one monitor and
 * the root size, and compares the rectangle. Reservations count from the edges of the whole root,
 * so the result depends on where the monitor lies in it.
 */
#include "platform/x11/WorkArea.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

using x11::PixelRect;
using x11::Strut;

// The numbers are the widths at left, right, top and bottom, then a start and end for each edge in
// the same order. The list must be well formed, as the result is dereferenced unchecked.
Strut partial(std::vector<quint32> v) {
    return *Strut::fromPartial(v);
}

TEST(WorkArea, StrutsShrinkOnlyTheMonitorsTheyCover) {
    // Desk: A 1440×900 at (0, 0), B 1920×1080 at (1440, 0); root 3360×1080.
    const PixelRect a{0, 0, 1440, 900};
    const PixelRect b{1440, 0, 1920, 1080};
    const int w = 3360;
    const int h = 1080;
    struct Case {
        const char* label;
        std::vector<Strut> struts;
        PixelRect monitor;
        PixelRect expected;
    };
    // A ends at y 900 and the root at 1080, so 210 from the root bottom begins at 870 and takes 30
    // rows from A. On B, 64 from the right edge begins at 3360 - 64 = 3296, leaving 3296 - 1440 =
    // 1856 columns.
    const std::vector<Case> cases = {
        {"no struts", {}, a, a},
        {"bottom panel on A, measured from the root bottom",
         {partial({0, 0, 0, 210, 0, 0, 0, 0, 0, 0, 0, 1439})},
         a,
         {0, 0, 1440, 870}},
        {"the same panel leaves B alone", {partial({0, 0, 0, 210, 0, 0, 0, 0, 0, 0, 0, 1439})}, b, b},
        {"top panel on B", {partial({0, 0, 24, 0, 0, 0, 0, 0, 1440, 3359, 0, 0})}, b, {1440, 24, 1920, 1056}},
        {"left dock on A", {partial({48, 0, 0, 0, 0, 899, 0, 0, 0, 0, 0, 0})}, a, {48, 0, 1392, 900}},
        {"right dock on B", {partial({0, 64, 0, 0, 0, 0, 100, 800, 0, 0, 0, 0})}, b, {1440, 0, 1856, 1080}},
        {"inclusive end: ending one pixel before B does not touch it",
         {partial({0, 0, 30, 0, 0, 0, 0, 0, 0, 1439, 0, 0})},
         b,
         b},
        {"inclusive end: ending on B's first column does",
         {partial({0, 0, 30, 0, 0, 0, 0, 0, 0, 1440, 0, 0})},
         b,
         {1440, 30, 1920, 1050}},
        {"plain strut widened to the whole edge",
         {*Strut::fromPlain({0, 0, 0, 210}, w, h)},
         a,
         {0, 0, 1440, 870}},
        {"plain strut covers every monitor on that root edge",
         {*Strut::fromPlain({0, 0, 0, 100}, w, h)},
         b,
         {1440, 0, 1920, 980}},
        {"two panels, the larger reservation wins",
         {partial({0, 0, 0, 210, 0, 0, 0, 0, 0, 0, 0, 1439}),
          partial({0, 0, 0, 230, 0, 0, 0, 0, 0, 0, 0, 100})},
         a,
         {0, 0, 1440, 850}},
        {"reversed range covers nothing", {partial({0, 0, 40, 0, 0, 0, 0, 0, 500, 100, 0, 0})}, a, a},
        {"a strut swallowing the monitor is not believed",
         {partial({2000, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         a,
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(x11::workArea(c.monitor, c.struts, w, h), c.expected);
    }
}

TEST(WorkArea, MalformedStrutPropertiesAreRefused) {
    EXPECT_FALSE(Strut::fromPartial({1, 2, 3}));
    EXPECT_FALSE(Strut::fromPlain({1, 2}, 100, 100));
    // The count is right here; the root width of 0 is what gets it refused.
    EXPECT_FALSE(Strut::fromPlain({1, 2, 3, 4}, 0, 100));
}

} // namespace

} // namespace quillamore
