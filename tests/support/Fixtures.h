#pragma once

#include "support/FakeAccessibility.h"
#include "support/FakeScreens.h"
#include "support/FakeWorkspace.h"

#include <QJsonObject>
#include <QString>

namespace quillamore {

// Small JSON fixtures under tests/fixtures/ fed into the fakes.
//
// Screen list: {"screens": [{"number": 1, "uuid": "…", "name": "…", "frame": [x, y, w, h],
// "visible": [x, y, w, h]}]} in the y-up screen space; "number" may be absent or of another type, "uuid"
// absent (the number then has none).
//
// Window tree: {"ownPid": 1000, "frontmost": 201, "applications": [{"pid": 201, "bundle": "…",
// "name": "…", "policy": 0, "windows": [{"frame": [x, y, w, h], "title": "…", "identifier": "…",
// "subrole": "AXStandardWindow", "minimized": false, "fullScreen": false}]}]}; "bundle" and "name" may
// be absent. An application with "windows" missing is running but not in the accessibility tree.
namespace Fixtures {

// The absolute path of a fixture, from QUILLAMORE_FIXTURES or else next to this source tree.
QString path(const QString& relative);
// The parsed object; a failed test assertion and an empty object when it cannot be read.
QJsonObject load(const QString& relative);

void loadScreens(const QJsonObject& fixture, FakeScreens& screens);
// Answers the window elements created, in fixture order per application.
QHash<qint32, QList<Element>> loadWindowTree(const QJsonObject& fixture, FakeWorkspace& workspace,
                                             FakeAccessibility& accessibility);

} // namespace Fixtures

} // namespace quillamore
