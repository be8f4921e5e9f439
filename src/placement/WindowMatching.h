#pragma once

#include "model/SavedWindow.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <vector>

namespace quillamore {

// Pairs saved windows with live ones: by id, then identifier, then title. Saved id -> live id.
QHash<QUuid, QUuid> windowMatches(const QList<SavedWindow>& saved, const QList<SavedWindow>& live);

// The same pairing by position: for each saved window, the index in live of the window paired with its
// id, or -1. For callers that go on to use the live records, without a lookup by id.
std::vector<qsizetype> windowMatchIndices(const QList<SavedWindow>& saved, const QList<SavedWindow>& live);

} // namespace quillamore
