/*
 * Pins how a restore's result is worded and combined: the summary sentence, the merging of a retry
 * into the first attempt, and the log line of a single window's outcome. Small builders turn plain
 * integers into windows, id sets and outcomes, so an expected value can stand next to its input.
 * The merge tests build two results by hand, call mergeRetry on the first and compare its fields.
 * The describe tests run tables of outcomes through a naming function that turns a display id into
 * readable text.
 */
#include "placement/RestoreResult.h"
#include "placement/Printers.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// The number fills the first field and the rest stays zero, so equal numbers give equal ids; 0
// would give the null id.
QUuid uuid(int n) {
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// Holds uuid(1) up to uuid(count): ids(3) is the set of 1, 2 and 3, and ids(0) is empty.
QSet<QUuid> ids(int count) {
    QSet<QUuid> result;
    for (int n = 1; n <= count; ++n)
        result.insert(uuid(n));
    return result;
}

// Only id and x vary. Two windows with one id and different x are the same window seen at two
// places, which shows whose snapshot a merge kept.
SavedWindow at(int id, double x) {
    return SavedWindow{uuid(id), "A", {}, {}, "P", Rect{x, 0, 100, 100}, {}};
}

// With 2 of 5 placed the message gives both counts; when all are placed it gives one count,
// singular for 1 and plural for 0. A feedback that is set replaces the counts altogether, as in
// the row with 0 of 4.
TEST(RestoreResultMessage, CountsOrFeedback) {
    struct Case {
        int placed;
        int total;
        std::optional<QString> feedback;
        QString message;
    };
    const QList<Case> cases = {
        {3, 3, {}, "3 windows in place."},
        {1, 1, {}, "1 window in place."},
        {0, 0, {}, "0 windows in place."},
        {2, 5, {}, "2 of 5 in place. Other windows were unavailable or resisted moving."},
        {0, 1, {}, "0 of 1 in place. Other windows were unavailable or resisted moving."},
        {0, 4, QString("Moved to “Side”."), "Moved to “Side”."},
    };
    for (const Case& c : cases) {
        RestoreResult result;
        result.placedIDs = ids(c.placed);
        result.total = c.total;
        result.feedback = c.feedback;
        EXPECT_EQ(result.message(), c.message);
    }
}

// Window 2 has an original in both attempts, x 20 and x 99, and the 20 must stay. Window 3 has one
// only in the retry, so that one is added.
TEST(RestoreResultMergeRetry, FirstAttemptsOriginalsWinAndTheLaterPictureStays) {
    RestoreResult first;
    first.total = 3;
    first.placedIDs = {uuid(1)};
    first.originals = {at(1, 10), at(2, 20)};
    first.observed = {at(1, 0), at(2, 0), at(3, 0)};

    RestoreResult retry;
    // The retry covers fewer windows than the first attempt, and its 2 must not replace the total
    // of 3.
    retry.total = 2;
    retry.placedIDs = {uuid(2), uuid(3)};
    retry.originals = {at(2, 99), at(3, 30)};
    retry.observed = {at(1, 1), at(2, 2), at(3, 3)};
    // Set so that the check for an empty feedback below would fail if the merge copied it.
    retry.feedback = "ignored";

    first.mergeRetry(retry);

    // Lists compare in order, so the first attempt's originals lead and the retry's new one
    // follows. The parentheses keep the commas within the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(first.originals, (QList<SavedWindow>{at(1, 10), at(2, 20), at(3, 30)}));
    // The union of {1} and {2, 3}; measured against the kept total of 3, it makes the message read
    // as complete.
    EXPECT_EQ(first.placedIDs, ids(3));
    // Unlike the originals, the observed windows are replaced as a whole: x 1, 2 and 3 in place of
    // the three zeros.
    EXPECT_EQ(first.observed, retry.observed);
    EXPECT_EQ(first.total, 3);
    EXPECT_TRUE(first.outcomes.isEmpty());
    EXPECT_FALSE(first.feedback);
    EXPECT_EQ(first.message(), "3 windows in place.");
}

// Leaves destination, state and landed frame unset, so outcomes differ by id and reason alone.
WindowOutcome outcome(int id, WindowOutcome::Reason reason) {
    return WindowOutcome{uuid(id), "A", reason, "P", {}, {}};
}

// Both moved and alreadyInPlace count as placed. Window 1 stays moved though the retry found it in
// place, and window 4 stays in place though it resisted the retry. Window 2 was refused at first
// and takes the retry's moved.
TEST(RestoreResultMergeRetry, AWindowPlacedFirstKeepsItsOutcomeTheOthersTakeTheRetrys) {
    using R = WindowOutcome::Reason;
    RestoreResult first;
    first.outcomes = {outcome(1, R::moved), outcome(2, R::refused), outcome(3, R::noMatch),
                      outcome(4, R::alreadyInPlace)};
    RestoreResult retry;
    retry.outcomes = {outcome(1, R::alreadyInPlace), outcome(2, R::moved), outcome(3, R::noMatch),
                      outcome(4, R::resisted)};
    // Window 3 has the same reason in both attempts, so only a different app can show that the
    // retry's outcome was taken over.
    retry.outcomes[2].app = "from the retry";

    first.mergeRetry(retry);

    EXPECT_EQ(first.outcomes, (QList<WindowOutcome>{outcome(1, R::moved), outcome(2, R::moved),
                                                    retry.outcomes[2], outcome(4, R::alreadyInPlace)}));
}

// The log names a window by application and short id, its display as the naming gives it, says why, and
// never carries its title.
TEST(WindowOutcomeDescribe, NamesTheReasonAndNoTitle) {
    using R = WindowOutcome::Reason;
    // The short id in the lines is the first eight hex digits, 1234abcd.
    const QUuid id{QStringLiteral("{1234abcd-0000-4000-8000-00000000beef}")};
    const Rect target{100, 50, 800, 600};
    struct Case {
        R reason;
        // Where the window was to go; landed is where it stood afterwards. A resisted move prints
        // both frames, a move that worked prints one.
        std::optional<Rect> destination;
        std::optional<Rect> landed;
        QString line;
    };
    // What a row holds is not always printed: the unreadable row has a target but its line names
    // no place, and alreadyInPlace gives the display without the frame. The noDestination row has
    // no frame, yet its line still names the saved display.
    const QList<Case> cases = {
        {R::moved, target, target,
         "org.editor #1234abcd: moved to 2 · DELL · 1920 × 1080 (100, 50, 800×600)"},
        {R::alreadyInPlace, target, {}, "org.editor #1234abcd: already in place on 2 · DELL · 1920 × 1080"},
        {R::refused,
         target,
         {},
         "org.editor #1234abcd: skipped: the window manager refused the move to 2 · DELL · 1920 × 1080 "
         "(100, 50, 800×600)"},
        {R::resisted, target, Rect{0, 0, 640, 480},
         "org.editor #1234abcd: skipped: asked to move to 2 · DELL · 1920 × 1080 (100, 50, 800×600), stands "
         "at "
         "(0, 0, 640×480)"},
        {R::unreadable, target, {}, "org.editor #1234abcd: skipped: its frame could not be read"},
        {R::noMatch, {}, {}, "org.editor #1234abcd: skipped: not found, no live window matched"},
        {R::appUnread, {}, {}, "org.editor #1234abcd: skipped: its application's windows could not be read"},
        {R::noDestination,
         {},
         {},
         "org.editor #1234abcd: skipped: no destination display for 2 · DELL · 1920 × 1080"},
        {R::cancelled, {}, {}, "org.editor #1234abcd: skipped: the run was stopped"},
    };
    // Answers for the id P alone, so a question mark in a line would mean that describe passed on
    // some other id.
    const auto naming = [](const QString& display) {
        return display == QStringLiteral("P") ? QStringLiteral("2 · DELL · 1920 × 1080")
                                              : QStringLiteral("?");
    };
    for (const Case& c : cases) {
        const WindowOutcome outcome{id, "org.editor", c.reason, "P", c.destination, {}, c.landed};
        EXPECT_EQ(outcome.describe(naming), c.line);
    }
    // without a naming, the display's id
    const WindowOutcome moved{id, "org.editor", R::moved, "P", target, {}, target};
    EXPECT_EQ(moved.describe(), "org.editor #1234abcd: moved to P (100, 50, 800×600)");
}

// The state a window was to take follows where it was to go, shortly, and only when it is more than a
// frame on the first workspace.
TEST(WindowOutcomeDescribe, SaysTheStateWhenItIsNotNormal) {
    using R = WindowOutcome::Reason;
    const QUuid id{QStringLiteral("{1234abcd-0000-4000-8000-00000000beef}")};
    const Rect target{300, 200, 800, 600};
    const auto state = [](bool vertical, bool horizontal, bool full, bool minimized, bool sticky,
                          std::optional<int> workspace) {
        return WindowState{vertical, horizontal, full, minimized, sticky, workspace};
    };
    struct Case {
        WindowState state;
        QString tail;
    };
    // The state counts workspaces from 0 and the line from 1, so 1 reads as workspace 2, while 0
    // is left out just like an unset one. Full-screen hides the maximized flags set beside it, but
    // minimized is added after them.
    const QList<Case> cases = {
        {WindowState{}, ""},
        {state(false, false, false, false, false, 0), ""},
        {state(true, true, false, false, false, {}), ", maximized"},
        {state(true, false, false, false, false, {}), ", maximized vertically"},
        {state(false, true, false, false, false, {}), ", maximized horizontally"},
        {state(true, true, true, false, false, {}), ", full-screen"},
        {state(false, false, false, true, false, {}), ", minimized"},
        {state(false, false, false, false, false, 1), ", on workspace 2"},
        {state(false, false, false, false, true, {}), ", on all workspaces"},
        {state(true, true, false, true, false, 3), ", maximized, minimized, on workspace 4"},
    };
    // Ignores the id, so the display text is the same in each row and only the tail changes.
    const auto naming = [](const QString&) { return QStringLiteral("1 · DUMMY0 · 1440 × 900"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.toStdString());
        const WindowOutcome moved{id, "org.editor", R::moved, "P", target, c.state, target};
        EXPECT_EQ(moved.describe(naming),
                  "org.editor #1234abcd: moved to 1 · DUMMY0 · 1440 × 900 (300, 200, 800×600)" + c.tail);
        // This line has no frame, so the tail follows the display's name directly.
        const WindowOutcome inPlace{id, "org.editor", R::alreadyInPlace, "P", target, c.state, {}};
        EXPECT_EQ(inPlace.describe(naming),
                  "org.editor #1234abcd: already in place on 1 · DUMMY0 · 1440 × 900" + c.tail);
        // a window that was not found has no state to speak of
        const WindowOutcome missing{id, "org.editor", R::noMatch, "P", {}, c.state, {}};
        EXPECT_EQ(missing.describe(naming),
                  "org.editor #1234abcd: skipped: not found, no live window matched");
    }
}

} // namespace

} // namespace quillamore
