#pragma once

#include "model/SavedWindow.h"

#include <QHash>
#include <QList>
#include <QUuid>

// Pairs saved windows with live ones: by id, then identifier, then title. Saved id -> live id.
QHash<QUuid, QUuid> windowMatches(const QList<SavedWindow>& saved, const QList<SavedWindow>& live);
