#pragma once

#include "model/SavedWindow.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

namespace quillamore {

// What one placement run did: which saved windows ended in place, how moved windows stood before (for
// undo), and where every live window is afterwards.
struct RestoreResult {
    QSet<QUuid> placedIDs;
    QList<SavedWindow> originals;
    QList<SavedWindow> observed;
    int total = 0;
    std::optional<QString> feedback;

    QString message() const;
    // Folds a second attempt into this one; the first attempt's originals win.
    void mergeRetry(const RestoreResult& retry);

    friend bool operator==(const RestoreResult&, const RestoreResult&) = default;
};

} // namespace quillamore
