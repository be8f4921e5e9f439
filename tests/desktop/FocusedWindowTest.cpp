/*
 * Checks which window FocusedWindow::capture remembers, and that its short timeout leaves no
 * trace. The test first builds a state in which the capture succeeds, with one regular application
 * in front and one focused window, and then runs the row's script to change it. Rows therefore
 * hold only their difference from the working case and whether a capture is still expected. After
 * a successful capture the test also looks at the timeouts the fake recorded.
 */
#include "desktop/FocusedWindow.h"

#include "support/FakeAccessibility.h"
#include "support/FakeWorkspace.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillamore {

namespace {

constexpr qint32 notesPid = 201;

struct CaptureCase {
    const char* name;
    // Runs after the common setup and just before the capture, so what it sets replaces the
    // working state.
    std::function<void(FakeAccessibility&, FakeWorkspace&, const Element& window)> script;
    bool captured;
    // The expected name, compared only when a capture is expected; rows that expect none leave the
    // default.
    QString appName = QStringLiteral("Notes");
};

void PrintTo(const CaptureCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptureTest : public testing::TestWithParam<CaptureCase> {};

TEST_P(CaptureTest, RemembersTheFrontmostApplicationsFocusedWindow) {
    const CaptureCase& c = GetParam();
    FakeAccessibility accessibility;
    FakeWorkspace workspace;
    workspace.addApplication(RunningApplication{notesPid, RunningApplication::regular,
                                                QStringLiteral("notes"), QStringLiteral("Notes")});
    workspace.setFrontmost(notesPid);
    FakeAccessibility::WindowSpec spec;
    spec.frame = Rect{0, 0, 100, 100};
    const Element window = accessibility.addWindow(notesPid, spec);
    accessibility.setFocusedWindow(notesPid, window);
    // Differs from the 0.2 seconds checked below, so the test can tell the timeout of the one read
    // from the global one.
    accessibility.setGlobalMessagingTimeout(0.35f);
    c.script(accessibility, workspace, window);

    const std::optional<FocusedWindow> focused = FocusedWindow::capture(accessibility, workspace);

    // Fatal on a mismatch, because the checks below dereference the optional.
    ASSERT_EQ(focused.has_value(), c.captured);
    if (c.captured) {
        EXPECT_EQ(focused->element, window);
        EXPECT_EQ(focused->appName, c.appName);
        // the short timeout was for that one read: later scans of the application keep the global one
        const Element application = accessibility.applicationElement(notesPid);
        EXPECT_EQ(accessibility.readTimeout(application, ax::focusedWindow), std::optional<float>(0.2f));
        // A timeout left on the element would also hold for later reads of the same application.
        EXPECT_EQ(accessibility.elementTimeout(application), std::nullopt);
        EXPECT_FLOAT_EQ(accessibility.globalTimeout(), 0.35f);
    }
}

// Takes an optional name so that rows can tell a missing name from an empty one.
RunningApplication frontmost(qint32 pid, int policy, std::optional<QString> name) {
    return RunningApplication{pid, policy, QStringLiteral("x"), std::move(name)};
}

// The first row changes nothing and proves that the setup itself leads to a capture. Without it,
// the rows that expect no capture could pass because of a broken setup.
INSTANTIATE_TEST_SUITE_P(
    Capture, CaptureTest,
    testing::Values(CaptureCase{"focused", [](auto&, auto&, auto&) {}, true},
                    CaptureCase{"notTrusted", [](auto& a, auto&, auto&) { a.setTrusted(false); }, false},
                    CaptureCase{"noFrontmost", [](auto&, auto& w, auto&) { w.setFrontmost(0); }, false},
                    CaptureCase{"accessoryFrontmost",
                                [](auto&, auto& w, auto&) {
                                    // Same pid and same focused window as in the working case, so
                                    // the policy is what rules this application out.
                                    w.setFrontmostApplication(
                                        frontmost(notesPid, RunningApplication::accessory, "Notes"));
                                },
                                false},
                    CaptureCase{"itselfFrontmost",
                                [](auto&, auto& w, auto&) { w.setProcessIdentifier(notesPid); }, false},
                    CaptureCase{"timesOut",
                                [](auto& a, auto&, auto&) {
                                    // An error reply to the read of the focused window ends in no
                                    // capture, not in a FocusedWindow with an empty element.
                                    a.setReply(a.applicationElement(notesPid), ax::focusedWindow,
                                               ax::Reply{ax::Error::cannotComplete, std::monostate{}});
                                },
                                false},
                    CaptureCase{"noFocusedWindow", [](auto& a, auto&, auto& window) { a.vanish(window); },
                                false},
                    CaptureCase{"notAnElement",
                                [](auto& a, auto&, auto&) {
                                    // The read succeeds here but yields a text, so the type of the
                                    // value has to be checked as well as the error.
                                    a.setValue(a.applicationElement(notesPid), ax::focusedWindow,
                                               QStringLiteral("window"));
                                },
                                false},
                    CaptureCase{"withoutName",
                                [](auto&, auto& w, auto&) {
                                    // A missing name does not prevent the capture: the window is
                                    // kept and "app" takes the place of the name.
                                    w.setFrontmostApplication(
                                        frontmost(notesPid, RunningApplication::regular, std::nullopt));
                                },
                                true, QStringLiteral("app")},
                    CaptureCase{"emptyName",
                                [](auto&, auto& w, auto&) {
                                    // An empty QString is a present value, so testing the optional
                                    // alone would let a blank name through.
                                    w.setFrontmostApplication(
                                        frontmost(notesPid, RunningApplication::regular, QString()));
                                },
                                true, QStringLiteral("app")}),
    [](const testing::TestParamInfo<CaptureCase>& p) { return std::string(p.param.name); });

} // namespace

} // namespace quillamore
