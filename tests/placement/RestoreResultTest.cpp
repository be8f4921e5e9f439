#include "placement/RestoreResult.h"
#include "placement/Printers.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

QUuid uuid(int n) {
    return QUuid(uint(n), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

QSet<QUuid> ids(int count) {
    QSet<QUuid> result;
    for (int n = 1; n <= count; ++n)
        result.insert(uuid(n));
    return result;
}

SavedWindow at(int id, double x) {
    return SavedWindow{uuid(id), "A", {}, {}, "P", Rect{x, 0, 100, 100}, {}};
}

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

TEST(RestoreResultMergeRetry, FirstAttemptsOriginalsWinAndTheLaterPictureStays) {
    RestoreResult first;
    first.total = 3;
    first.placedIDs = {uuid(1)};
    first.originals = {at(1, 10), at(2, 20)};
    first.observed = {at(1, 0), at(2, 0), at(3, 0)};

    RestoreResult retry;
    retry.total = 2;
    retry.placedIDs = {uuid(2), uuid(3)};
    retry.originals = {at(2, 99), at(3, 30)};
    retry.observed = {at(1, 1), at(2, 2), at(3, 3)};
    retry.feedback = "ignored";

    first.mergeRetry(retry);

    EXPECT_EQ(first.originals, (QList<SavedWindow>{at(1, 10), at(2, 20), at(3, 30)}));
    EXPECT_EQ(first.placedIDs, ids(3));
    EXPECT_EQ(first.observed, retry.observed);
    EXPECT_EQ(first.total, 3);
    EXPECT_TRUE(first.outcomes.isEmpty());
    EXPECT_FALSE(first.feedback);
    EXPECT_EQ(first.message(), "3 windows in place.");
}

WindowOutcome outcome(int id, WindowOutcome::Reason reason) {
    return WindowOutcome{uuid(id), "A", reason, "P", {}, {}};
}

TEST(RestoreResultMergeRetry, AWindowPlacedFirstKeepsItsOutcomeTheOthersTakeTheRetrys) {
    using R = WindowOutcome::Reason;
    RestoreResult first;
    first.outcomes = {outcome(1, R::moved), outcome(2, R::refused), outcome(3, R::noMatch),
                      outcome(4, R::alreadyInPlace)};
    RestoreResult retry;
    retry.outcomes = {outcome(1, R::alreadyInPlace), outcome(2, R::moved), outcome(3, R::noMatch),
                      outcome(4, R::resisted)};
    retry.outcomes[2].app = "from the retry";

    first.mergeRetry(retry);

    EXPECT_EQ(first.outcomes, (QList<WindowOutcome>{outcome(1, R::moved), outcome(2, R::moved),
                                                    retry.outcomes[2], outcome(4, R::alreadyInPlace)}));
}

// The log names a window by application and short id, says why, and never carries its title.
TEST(WindowOutcomeDescribe, NamesTheReasonAndNoTitle) {
    using R = WindowOutcome::Reason;
    const QUuid id{QStringLiteral("{1234abcd-0000-4000-8000-00000000beef}")};
    const Rect target{100, 50, 800, 600};
    struct Case {
        R reason;
        std::optional<Rect> destination;
        std::optional<Rect> landed;
        QString line;
    };
    const QList<Case> cases = {
        {R::moved, target, target, "org.editor #1234abcd: moved to P (100, 50, 800×600)"},
        {R::alreadyInPlace, target, {}, "org.editor #1234abcd: already in place on P"},
        {R::refused,
         target,
         {},
         "org.editor #1234abcd: skipped: the window manager refused the move to P "
         "(100, 50, 800×600)"},
        {R::resisted, target, Rect{0, 0, 640, 480},
         "org.editor #1234abcd: skipped: asked to move to P (100, 50, 800×600), stands at (0, 0, 640×480)"},
        {R::unreadable, target, {}, "org.editor #1234abcd: skipped: its frame could not be read"},
        {R::noMatch, {}, {}, "org.editor #1234abcd: skipped: not found, no live window matched"},
        {R::appUnread, {}, {}, "org.editor #1234abcd: skipped: its application's windows could not be read"},
        {R::noDestination, {}, {}, "org.editor #1234abcd: skipped: no destination display for P"},
        {R::cancelled, {}, {}, "org.editor #1234abcd: skipped: the run was stopped"},
    };
    for (const Case& c : cases) {
        const WindowOutcome outcome{id, "org.editor", c.reason, "P", c.destination, c.landed};
        EXPECT_EQ(outcome.describe(), c.line);
    }
}

} // namespace

} // namespace quillamore
