#pragma once

#include "model/Profile.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <optional>

namespace quillamore {

// What the layout manager and its editor show and allow, worked out from the controller's state and the
// little the views keep (the selected pin, the name being typed, the chosen source). Nothing here is kept.
namespace layouts {

// The saved setup shown, or nothing when the setup has no profile.
std::optional<Profile> profile(const QString& setup, const Profiles& profiles);
// Whether the shown setup is the one connected now.
bool isConnected(const QString& setup, const QList<Display>& displays);
// Reading the current windows needs the shown setup connected, access and a live session.
bool canCapture(const QString& setup, const QList<Display>& displays, bool trusted, bool suspended);
// The pin the user picked, else the first one, else nothing.
std::optional<PinnedLayout> active(const std::optional<QUuid>& selected,
                                   const std::optional<Profile>& profile);

// The setup's automatic layout holds windows to take positions from.
bool hasSnapshot(const std::optional<Profile>& profile);

// "New layout…": positions have to come from somewhere.
bool canCreate(bool acting, bool canCapture, const std::optional<Profile>& profile);
// "Restore": a pin of the connected setup is placed at once and needs access; one of another setup goes
// through the restore notice first, so it stays available. The row as a whole waits while a run is going.
bool canRestore(const PinnedLayout& pin, bool connected, bool canCapture, bool suspended);

// "1 window", "0 windows", "2 windows".
QString windowCount(qsizetype count);
// The application's shown name, else its window class, then " · " and the title when there is one.
QString windowLabel(const SavedWindow& window, const std::optional<QString>& applicationName);
// What the remove button of a window says to assistive technology.
QString removeWindowName(const QString& label);

// A layout's date: the abbreviated date and the short time, in the user's locale.
QString shownDate(const Date& date, const QLocale& locale,
                  const QTimeZone& zone = QTimeZone::systemTimeZone());
// The pattern of an abbreviated date in the locale: its long date without the weekday and with the
// month's short name ("MMM d, yyyy" in American English).
QString abbreviatedDateFormat(const QLocale& locale);
QString positionsSavedLine(const Date& date, const QLocale& locale,
                           const QTimeZone& zone = QTimeZone::systemTimeZone());

// One display's part of the saved-windows list.
struct WindowGroup {
    Display display;
    QList<SavedWindow> windows;

    friend bool operator==(const WindowGroup&, const WindowGroup&) = default;
};
// The layout's windows by display in desk order, each in stored order; displays without windows are left
// out.
QList<WindowGroup> windowGroups(const Layout& layout);

struct Confirmation {
    QString title;
    QString message;
    QString action; // the destructive button

    friend bool operator==(const Confirmation&, const Confirmation&) = default;
};
Confirmation deleteLayoutConfirmation(const QString& pinName);
Confirmation removeWindowConfirmation(const QString& pinName, const QString& label);

// --- the editor

// Where a layout's positions come from when it is saved.
enum class PositionSource { keep, live, snapshot };
QString sourceTitle(PositionSource source);
// The options the picker offers, in order: keeping the saved positions only when editing.
QList<PositionSource> sources(bool editing);
bool sourceAvailable(PositionSource source, bool editing, bool canCapture,
                     const std::optional<Profile>& profile);
// Editing keeps the positions; a new layout takes the current windows when it can.
PositionSource initialSource(bool editing, bool canCapture);

// The name rule among the setup's other pins.
std::optional<QString> nameError(const QString& name, const std::optional<Profile>& profile,
                                 const std::optional<PinnedLayout>& pin);
// The error under the field: none while the field is empty.
std::optional<QString> shownNameError(const QString& name, const std::optional<Profile>& profile,
                                      const std::optional<PinnedLayout>& pin);

struct EditorState {
    std::optional<PinnedLayout> pin; // nothing: a new layout
    QString name;
    PositionSource source = PositionSource::live;
    bool acting = false;
    bool canCapture = false;
    std::optional<Profile> profile;
};
bool canSave(const EditorState& state);

// The line under the picker about what saving will do, if any.
std::optional<QString> explanation(PositionSource source, bool editing, const std::optional<Profile>& profile,
                                   const QLocale& locale,
                                   const QTimeZone& zone = QTimeZone::systemTimeZone());
// After a save was tried: a storage problem first, then the last result.
std::optional<QString> feedback(bool attempted, const std::optional<QString>& storeError,
                                const QString& message);

QString editorTitle(bool editing);
QString submitTitle(bool editing);

// --- the manager's remaining lines
QString notConnectedLine();
QString noPinsLine();
QString noSavedWindowsLine();

} // namespace layouts

} // namespace quillamore
