/*
 * Carries out remote requests on the controller and sends each caller an answer. run() puts the
 * request off to the event loop; start() then checks it against a snapshot of the controller's
 * state and calls the matching operation. Actions that start no run are answered on the spot,
 * while a run that is under way hands the reply to a Waiter, which listens for the controller's
 * changes. If no run began, the answer is drawn from the controller's message. The remaining
 * methods read the controller afresh at each call and keep nothing themselves.
 */
#include "controller/RemoteCommands.h"

#include "controller/Commands.h"
#include "controller/Controller.h"
#include "controller/Names.h"

#include <QTimer>

#include <memory>

namespace quillamore {

namespace {

// Gathers what commands::refusal needs into plain values, so the decision itself does not touch
// the controller.
commands::State stateOf(const Controller& controller) {
    commands::State state;
    state.trusted = controller.trusted();
    state.route = controller.accessRoute();
    // The extension is asked about only when trust is missing and access goes through it;
    // otherwise the field keeps its default.
    if (!state.trusted && state.route == AccessRoute::shellExtension)
        state.extension = controller.extensionStatus();
    state.suspended = controller.suspended();
    state.acting = controller.acting();
    state.hasUndo = controller.undoLayout().has_value();
    state.displays = controller.displays().size();
    state.current = controller.current();
    return state;
}

// Answers once: whichever of the run's end, the timeout or the controller going away comes first.
class Waiter final : public QObject {
public:
    // The controller is the parent, so a Waiter still pending when the controller goes away is
    // deleted with it and answers from its destructor.
    Waiter(Controller& controller, const RemoteRequest& request,
           std::function<void(const RemoteReply&)> reply, int timeoutMs)
        : QObject(&controller)
        , m_controller(controller)
        , m_reply(std::move(reply)) {
        // The signal may come several times during a run; only one that finds `acting` false ends
        // the wait. The message and store error are read at that moment, so they belong to the
        // finished run.
        connect(&controller, &Controller::changed, this, [this, request] {
            if (!m_controller.acting())
                finish(commands::outcome(request, m_controller.message(), m_controller.storeError()));
        });
        // Ends only the wait, not the run. With this object as context, the timer does nothing
        // once the Waiter is deleted.
        QTimer::singleShot(timeoutMs, this, [this] {
            finish(
                {false, RemoteCommands::tr("The operation did not end in time; it may still be running.")});
        });
    }
    // As a child, this may run from the controller's QObject destructor, when the Controller part
    // is already gone, so m_controller must not be used here. After finish() the reply is empty
    // and nothing is sent twice.
    ~Waiter() override {
        if (m_reply)
            m_reply({false, RemoteCommands::tr("Quillamore is ending.")});
    }

private:
    void finish(const RemoteReply& reply) {
        if (!m_reply)
            return;
        // The reply is emptied before it is called, so a callback that leads back into finish()
        // finds nothing to send.
        std::exchange(m_reply, {})(reply);
        // Deferred because finish() runs inside this object's own signal and timer handlers.
        deleteLater();
    }

    Controller& m_controller;
    std::function<void(const RemoteReply&)> m_reply;
};

} // namespace

RemoteCommands::RemoteCommands(Controller& controller, QObject* parent)
    : QObject(parent)
    , m_controller(controller) {}

RemoteCommands::~RemoteCommands() = default;

void RemoteCommands::run(const RemoteRequest& request, std::function<void(const RemoteReply&)> reply) {
    // Later, from the event loop: the caller's dispatch is over before a restore notice can open its own
    // loop, and the answer never comes before this call returned.
    QPointer<RemoteCommands> self(this);
    QTimer::singleShot(0, this, [self, request, reply = std::move(reply)] {
        if (self)
            self->start(request, reply);
    });
}

void RemoteCommands::start(const RemoteRequest& request,
                           const std::function<void(const RemoteReply&)>& reply) {
    // Refusals come before any operation, so a refused request leaves the controller untouched.
    if (const std::optional<QString> refused = commands::refusal(request, stateOf(m_controller))) {
        reply({false, *refused});
        return;
    }
    using Action = RemoteRequest::Action;
    // Kept to tell, after the switch, whether the operation left a new message or an old one is
    // still standing.
    const QString before = m_controller.message();
    switch (request.action) {
    case Action::saveLayout:
        m_controller.capture(CapturePurpose::checkpoint());
        break;
    case Action::restoreLayout:
        m_controller.restore(true);
        break;
    case Action::restorePin:
        // Pins are looked up by name in the connected setup only. Without a match no run starts
        // and the code after the switch answers.
        if (const auto pin = commands::findPin(m_controller.current(), request.name))
            m_controller.restorePin(pin->id, std::nullopt);
        break;
    case Action::savePin:
        m_controller.capture(CapturePurpose::newPin(names::trimmed(request.name)));
        break;
    case Action::undo:
        m_controller.undoRestore();
        break;
    case Action::moveFocusedWindow: {
        const QList<Display> ordered = Display::ordered(m_controller.displays());
        // the window focused now, as the menu takes it when it opens
        m_controller.captureMenuFocus();
        if (!m_controller.focusedWindow()) {
            reply({false, tr("No window has the focus.")});
            return;
        }
        // Numbers count from 1 in desk order, so number 2 takes ordered.at(1). The number must lie
        // between 1 and the count of displays, since at() does not tolerate anything else.
        m_controller.moveFocusedWindow(ordered.at(request.number - 1).id);
        // the run holds its own copy of the window
        m_controller.clearMenuFocus();
        break;
    }
    // This action and the two after it answer and return; a break would reach the code below and
    // send a second reply.
    case Action::identify:
        m_controller.identify();
        reply({true, tr("Showing each display's number on it.")});
        return;
    case Action::setAutomatic:
        m_controller.setAutomatic(request.on);
        reply({true, m_controller.message()});
        return;
    case Action::openSettings:
        emit settingsRequested();
        reply({true, tr("Opened the settings.")});
        return;
    }

    // An operation counts as started only if it has set `acting` by the time its call returned.
    // The Waiter needs no owner here, as it deletes itself or goes with the controller.
    if (m_controller.acting()) {
        new Waiter(m_controller, request, reply, m_runTimeoutMs);
        return;
    }
    // no run started: the controller said why, or a restore notice was cancelled
    if (m_controller.message() != before)
        reply({false, m_controller.message()});
    else if (request.action == Action::restoreLayout || request.action == Action::restorePin)
        reply({false, tr("Nothing was restored.")});
    else
        reply({false, tr("Nothing was done; try again in a moment.")});
}

QString RemoteCommands::status() const {
    return m_controller.status();
}

bool RemoteCommands::automatic() const {
    return m_controller.automatic();
}

QString RemoteCommands::setupName() const {
    return m_controller.setupName();
}

QString RemoteCommands::setups() const {
    return QString::fromUtf8(
        commands::setupsJson(m_controller.profiles(), Display::key(m_controller.displays())));
}

QString RemoteCommands::pins() const {
    return QString::fromUtf8(
        commands::currentJson(m_controller.profiles(), Display::key(m_controller.displays())));
}

QList<RemoteSetup> RemoteCommands::setupList() const {
    // Computed once before the loop; the setup whose key equals it is marked as the connected one.
    const QString connected = Display::key(m_controller.displays());
    QList<RemoteSetup> setups;
    const Profiles& profiles = m_controller.profiles();
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it)
        setups.append({it.key(), it->label(), it.key() == connected, int(it->layout.windows.size())});
    return setups;
}

QList<RemotePin> RemoteCommands::pinList() const {
    QList<RemotePin> pins;
    // A setup without a saved profile has no pins, so the list stays empty.
    if (const std::optional<Profile> current = m_controller.current())
        for (const PinnedLayout& pin : current->pins)
            pins.append({pin.name, int(pin.layout.windows.size()), pin.layout.date.toDateTime()});
    return pins;
}

} // namespace quillamore
