#pragma once

#include "controller/CapturePurpose.h"
#include "controller/DisplayOverlays.h"
#include "controller/Pane.h"
#include "controller/Samples.h"
#include "controller/WorkToken.h"
#include "desktop/FocusedWindow.h"
#include "desktop/WindowAccess.h"
#include "model/Profile.h"
#include "model/ProfileStore.h"
#include "placement/RestoreResult.h"
#include "platform/LoginItem.h"
#include "platform/Services.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace quillamore {

class NoticePresenter;

// The program's one model object. Everything it holds lives on the main thread; window work runs on the
// worker queue and reports back here, where a result counts only while its run's token is still ours.
//
// Views read the published state through the getters and re-read it when `changed` arrives. One
// `changed` follows each operation that altered published state (after the change, so views see the new
// values).
class Controller : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool trusted READ trusted NOTIFY changed)
    Q_PROPERTY(bool automatic READ automatic NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool acting READ acting NOTIFY changed)
    Q_PROPERTY(bool suspended READ suspended NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString setupName READ setupName NOTIFY changed)

public:
    // A placement operation: runs on the worker queue with the window access, a copy of the displays and
    // the run's token.
    using PlacementOperation = std::function<RestoreResult(
        WindowAccess& access, const QList<Display>& displays, const WorkToken& token)>;

    // Every pointer in `services` must outlive the controller; the worker queue must outlive it too.
    Controller(const Services& services, ProfileStore store, QObject* parent = nullptr);
    ~Controller() override;

    // --- published state
    const QList<Display>& displays() const { return m_displays; }
    Pane settingsPane() const { return m_settingsPane; }
    const std::optional<FocusedWindow>& focusedWindow() const { return m_focusedWindow; }
    const QMap<QString, QString>& displayNames() const { return m_displayNames; }
    const Profiles& profiles() const { return m_profiles; }
    bool trusted() const { return m_trusted; }
    // How access is had here, for the texts that explain a missing one.
    AccessRoute accessRoute() const { return m_services.accessibility->accessRoute(); }
    // What the desktop says of the extension access goes through; asks it.
    ExtensionStatus extensionStatus() const { return m_services.accessibility->extensionStatus(); }
    bool automatic() const { return m_automatic; }
    LoginItem::Status loginStatus() const { return m_loginStatus; }
    const QString& message() const { return m_message; }
    bool waiting() const { return m_waiting; }
    bool acting() const { return m_acting; }
    bool suspended() const { return m_suspended; }
    const std::optional<QString>& storeError() const { return m_storeError; }
    const std::optional<Layout>& undoLayout() const { return m_undoLayout; }

    // --- derived state
    // The connected setup's profile.
    std::optional<Profile> current() const;
    QString setupName() const;
    QString status() const;
    // The user's name for the display, else the platform's.
    QString displayName(const Display& display) const;
    // The application's shown name (from its desktop entry), or nothing when none is installed.
    std::optional<QString> applicationName(const QString& bundleIdentifier) const;

    // --- lifecycle
    // The platform announces every change the tick reads (window access, the session's state, the
    // displays) and the changes a scan could see: the tick then runs on those announcements, and every
    // second only while a read went unanswered or a step is overdue. Set before start().
    void setAnnouncedChanges(bool on) { m_announced = on; }
    // Whether the tick's timer runs now.
    bool ticksEverySecond() const { return m_timer.isActive(); }
    void start();
    void stop();
    // Saves the latest samples' checkpoint, if automation runs. Touches no platform service, so it is
    // safe when the display server has gone and the process is ending.
    void saveCheckpoint();
    // One step of the main loop; the timer calls it every second.
    void tick();
    // When the automatic step is due next (the end of the settle delay or the next sample), if it will be;
    // the alarm runs it then rather than at the next whole-second tick.
    std::optional<Date> alarmDue() const { return m_alarmDue; }
    // The alarm went off: runs the automatic step. Public so tests can fire it at the due time.
    void alarm();

    // --- captures and placement runs
    void capture(const CapturePurpose& purpose, std::function<void(const QUuid&)> onPinSaved = {});
    // Applies a layout of the connected setup: automatically (with one retry), or as an undo.
    void apply(const Layout& layout, bool automaticRestore, bool undo);
    void performPlacement(const std::optional<Layout>& undoing, PlacementOperation operation);

    // --- restores the user asks for
    // The connected setup's layout: asked for from the menu (manual), or as the automatic restore.
    void restore(bool manual);
    // A pinned layout of `setup`; nothing: of the connected setup.
    void restorePin(const QUuid& pin, const std::optional<QString>& setup);
    // The windows of one application of the connected setup's layout ("Restore one app").
    void restoreApp(const QString& app);
    // Puts back where they were the windows the last placement moved, when there is one to undo.
    void undoRestore();
    // Applies the layout at once when it was saved on the connected displays; otherwise explains the
    // difference in a notice and acts on the user's answer.
    void requestRestore(const Layout& layout, const QString& name);
    // Shows the restore notices; without one every notice is answered as cancelled. Must outlive the
    // controller or be unset first.
    void setNoticePresenter(NoticePresenter* presenter) { m_noticePresenter = presenter; }

    // --- pinned layouts and names
    std::optional<QUuid> savePinnedLayout(const QString& setup, const std::optional<QUuid>& id,
                                          const QString& name, const std::optional<Layout>& positions);
    void removeWindow(const QUuid& window, const QUuid& pin, const QString& setup);
    void removePin(const QUuid& pin, const QString& setup);
    void rename(const QString& key, const QString& name);
    void renameDisplay(const QString& id, const QString& name);

    // --- settings and focus
    void setAutomatic(bool on);
    void setLogin(bool on);
    void captureMenuFocus();
    // The menu closed: the remembered window is no longer the user's choice.
    void clearMenuFocus();
    void moveFocusedWindow(const QString& displayId);
    void setSettingsPane(Pane pane);
    // Asks for window access; when it is still not possible, `accessHelpNeeded` tells the views to explain
    // what the program needs (an X11 session with an EWMH window manager).
    void requestAccess();
    // Shows each display's number and name on it, on the displays as they are now; nothing while suspended
    // or the session is inactive.
    void identify();
    // The cards `identify` shows; must outlive the controller or be unset first.
    void setOverlays(DisplayOverlays* overlays) { m_overlays = overlays; }

    // While the restore notice is open the tick does nothing automatic.
    bool showingRestoreNotice() const { return m_showingRestoreNotice; }
    void setShowingRestoreNotice(bool showing) {
        catchUpSamples();
        m_showingRestoreNotice = showing;
    }

    // Hides the display identification overlays; called when automation is suspended or the displays
    // change.
    void setDismissOverlays(std::function<void()> dismiss) { m_dismissOverlays = std::move(dismiss); }

    // Runs the results the worker handed back, in the order they came. The event loop calls it when
    // results arrive; tests call it to take them without running the event loop.
    Q_INVOKABLE void deliverResults();

    // Tick interval, settle delay, reconnect window, sample interval and retry delay, in seconds.
    static constexpr double tickInterval = 1.0;
    static constexpr double settleDelay = 3.0;
    static constexpr double reconnectWindow = 25.0;
    static constexpr double sampleInterval = 4.0;
    static constexpr double retryDelay = 1.5;

signals:
    // Published state changed; read it again.
    void changed();
    // Window access is still not possible after requestAccess().
    void accessHelpNeeded();

private:
    class Batch;
    class Relay;

    // Sets a published field; `changed` follows at the end of the operation.
    template <class T, class U> void publish(T& field, U&& value) {
        if (field == value)
            return;
        field = std::forward<U>(value);
        markChanged();
    }
    void markChanged();

    // Stores the layout as its setup's automatic layout.
    void save(const Layout& layout);
    // The only writer of profiles and of the file.
    bool commit(const Profile& profile);

    void suspend(const QString& barrier);
    void resume(const QString& barrier);
    // `secondsAgo`: when the platform says the change began before it was reported.
    // `blinked`: a display went and came back, so the same displays count as a change.
    void updateDisplays(double secondsAgo = 0, bool blinked = false);
    // What older versions saved under the former ids of the displays connected now.
    void adoptFormerIds();
    // Stores the user's names of displays in the defaults and publishes them.
    void keepDisplayNames(QMap<QString, QString> names);
    void scheduleRecovery(bool allowReconnect, double secondsAgo = 0);
    void invalidate();
    void automaticStep();
    // Sets the alarm for the moment the automatic step is due; called when an operation ends.
    void armAlarm();
    // Whether a scan now would find what the last one found: the platform counted no change since.
    bool scanStands();
    // Takes the samples the alarm slept through because nothing changed, each the last scan again at
    // the moment it was due; called when an operation begins.
    void catchUpSamples();
    // Records a sample of the scan taken at `date` on `snapshot` (a profile for a setup without one).
    void takeSample(const QList<Display>& snapshot, const Date& date, WindowAccess::Scan scan);
    // Ticks every second while the platform does not announce its changes, a read went unanswered or a
    // step is overdue.
    void followTicks(bool stepOverdue);
    void dismissOverlays();

    // The run in `m_token` is over: forgets it and clears `acting`; answers whether its result still
    // fits the desk (the displays it ran on, an active session).
    bool endRun(const QList<Display>& snapshot);
    void finishCapture(const WorkTokenPtr& token, const CapturePurpose& purpose,
                       const std::function<void(const QUuid&)>& onPinSaved, const QList<Display>& snapshot,
                       const Date& date, const WindowAccess::Scan& scan, std::optional<quint64> generation);
    void finishPlacement(const WorkTokenPtr& token, const std::optional<Layout>& undoing,
                         const QList<Display>& snapshot, const RestoreResult& result);

    // Nothing when the displays could not be read.
    std::optional<QList<Display>> freshDisplays() const;
    // The displays as read now or, when they cannot be read, as last known.
    QList<Display> knownDisplays() const;
    bool inactiveSession() const;
    Date now() const;

    Services m_services;

    // published
    QList<Display> m_displays;
    Pane m_settingsPane = Pane::setups;
    std::optional<FocusedWindow> m_focusedWindow;
    QMap<QString, QString> m_displayNames;
    Profiles m_profiles;
    bool m_trusted = false;
    bool m_automatic = true;
    LoginItem::Status m_loginStatus = LoginItem::Status::notRegistered;
    QString m_message;
    bool m_waiting = false;
    bool m_acting = false;
    bool m_suspended = false;
    std::optional<QString> m_storeError;
    std::optional<Layout> m_undoLayout;

    // private
    std::function<void()> m_dismissOverlays;
    DisplayOverlays* m_overlays = nullptr;
    ProfileStore m_store;
    // shared with the jobs on the worker queue, which may outlive this object by one job
    std::shared_ptr<WindowAccess> m_access;
    std::shared_ptr<Relay> m_relay;
    // after the relay, so it goes before the relay closes the descriptor it watches
    std::unique_ptr<QSocketNotifier> m_resultsArrived;
    WorkTokenPtr m_token;
    Samples m_samples;
    QSet<QString> m_barriers;
    DisplayRecovery m_recovery;
    Date m_lastSample = Date::distantPast();
    QTimer m_timer;
    QTimer m_alarm;
    std::optional<Date> m_alarmDue;
    bool m_running = false;
    bool m_announced = false;
    // the last tick's trust check or a display read went unanswered: ticks go on until they answer
    bool m_trustUnanswered = false;
    bool m_displaysUnanswered = false;
    // The last complete scan of a capture and the platform's count of changes when it began.
    struct LastScan {
        quint64 generation = 0;
        QList<Display> displays;
        WindowAccess::Scan scan;
    };
    std::optional<LastScan> m_lastScan;
    // The alarm sleeps through samples that would find what the last scan found.
    bool m_samplesStand = false;
    QList<QMetaObject::Connection> m_observers;
    bool m_canWrite = true;
    bool m_showingRestoreNotice = false;
    NoticePresenter* m_noticePresenter = nullptr;

    int m_batchDepth = 0;
    bool m_dirty = false;
};

} // namespace quillamore
