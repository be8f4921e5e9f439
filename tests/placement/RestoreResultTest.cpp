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
    return SavedWindow{uuid(id), "A", {}, {}, "P", Rect{x, 0, 100, 100}};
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
    EXPECT_FALSE(first.feedback);
    EXPECT_EQ(first.message(), "3 windows in place.");
}

} // namespace

} // namespace quillamore
