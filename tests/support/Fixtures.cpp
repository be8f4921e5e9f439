/*
 * Turns JSON fixtures into state held by the fakes. load() finds a file through path() and parses
 * it; the resulting object then goes to loadScreens() or loadWindowTree(). Missing or mistyped
 * fields mostly fall back to defaults instead of failing the test. Screens replace the earlier
 * list, while applications are added to those already in the workspace.
 */
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace quillamore {

namespace {

// Order is x, y, width, height. A missing or non-numeric entry reads as 0, so [10, 20] gives a
// rectangle of zero size at (10, 20).
Rect rect(const QJsonValue& value) {
    const QJsonArray a = value.toArray();
    return Rect{a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble()};
}

// Only an absent key gives no value; a present one that is not a string gives an empty string.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key) {
    if (!object.contains(key))
        return std::nullopt;
    return object.value(key).toString();
}

} // namespace

namespace Fixtures {

QString path(const QString& relative) {
    QString root = qEnvironmentVariable("QUILLAMORE_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../fixtures"));
    return QDir(root).filePath(relative);
}

QJsonObject load(const QString& relative) {
    QFile file(path(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE marks the test failed but does not stop it, so callers go on with an empty
        // object.
        ADD_FAILURE() << "fixture not readable: " << file.fileName().toStdString();
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Covers both a syntax error and valid JSON whose top level is an array.
    if (!document.isObject()) {
        ADD_FAILURE() << "fixture not a JSON object: " << file.fileName().toStdString() << ": "
                      << error.errorString().toStdString();
        return {};
    }
    return document.object();
}

void loadScreens(const QJsonObject& fixture, FakeScreens& screens) {
    QList<Screen> list;
    for (const QJsonValue& entry : fixture.value(QStringLiteral("screens")).toArray()) {
        const QJsonObject s = entry.toObject();
        Screen screen;
        const QJsonValue number = s.value(QStringLiteral("number"));
        // A numeric value is stored as quint32, the type FakeScreens::addScreen() uses too. Other
        // types, null included, are passed on as they are, and an absent number leaves the field
        // at its default.
        if (number.isDouble())
            screen.screenNumber = QVariant::fromValue(quint32(number.toInteger()));
        else if (!number.isUndefined())
            screen.screenNumber = number.toVariant();
        screen.localizedName = s.value(QStringLiteral("name")).toString();
        screen.frame = rect(s.value(QStringLiteral("frame")));
        screen.visibleFrame = rect(s.value(QStringLiteral("visible")));
        list.append(screen);
        // UUIDs are keyed by display number, so one given without a numeric number is dropped.
        if (number.isDouble() && s.contains(QStringLiteral("uuid")))
            screens.setUuid(quint32(number.toInteger()), s.value(QStringLiteral("uuid")).toString());
    }
    screens.setScreens(list);
}

QHash<qint32, QList<Element>> loadWindowTree(const QJsonObject& fixture, FakeWorkspace& workspace,
                                             FakeAccessibility& accessibility) {
    QHash<qint32, QList<Element>> created;
    if (fixture.contains(QStringLiteral("ownPid")))
        workspace.setProcessIdentifier(fixture.value(QStringLiteral("ownPid")).toInt());
    for (const QJsonValue& entry : fixture.value(QStringLiteral("applications")).toArray()) {
        const QJsonObject a = entry.toObject();
        RunningApplication application;
        application.processIdentifier = a.value(QStringLiteral("pid")).toInt();
        application.activationPolicy = a.value(QStringLiteral("policy")).toInt(RunningApplication::regular);
        application.bundleIdentifier = optionalString(a, QStringLiteral("bundle"));
        application.localizedName = optionalString(a, QStringLiteral("name"));
        workspace.addApplication(application);
        // An empty "windows" array does not stop here: the application joins the accessibility
        // tree with no windows.
        if (!a.contains(QStringLiteral("windows")))
            continue;
        accessibility.addApplication(application.processIdentifier);
        // operator[] creates the entry, so an application with no windows still appears in the
        // result with an empty list. Nothing else is inserted into the hash while this reference
        // is in use.
        QList<Element>& elements = created[application.processIdentifier];
        for (const QJsonValue& w : a.value(QStringLiteral("windows")).toArray()) {
            const QJsonObject o = w.toObject();
            FakeAccessibility::WindowSpec spec;
            spec.frame = rect(o.value(QStringLiteral("frame")));
            spec.title = o.value(QStringLiteral("title")).toString();
            spec.identifier = o.value(QStringLiteral("identifier")).toString();
            spec.subrole = o.value(QStringLiteral("subrole")).toString(ax::standardWindow);
            spec.state.minimized = o.value(QStringLiteral("minimized")).toBool();
            spec.state.fullScreen = o.value(QStringLiteral("fullScreen")).toBool();
            const QString maximized = o.value(QStringLiteral("maximized")).toString();
            // "both" sets the two flags, "vertical" or "horizontal" just one; an absent or
            // different value sets neither.
            spec.state.maximizedVertically = maximized == u"both" || maximized == u"vertical";
            spec.state.maximizedHorizontally = maximized == u"both" || maximized == u"horizontal";
            spec.state.sticky = o.value(QStringLiteral("allWorkspaces")).toBool();
            // Without the key the state keeps its default workspace, which toInt() would otherwise
            // overwrite with 0.
            if (o.contains(QStringLiteral("workspace")))
                spec.state.workspace = o.value(QStringLiteral("workspace")).toInt();
            elements.append(accessibility.addWindow(application.processIdentifier, spec));
        }
    }
    // Without this key, the frontmost choice made earlier in the workspace stays.
    if (fixture.contains(QStringLiteral("frontmost")))
        workspace.setFrontmost(fixture.value(QStringLiteral("frontmost")).toInt());
    return created;
}

} // namespace Fixtures

} // namespace quillamore
