/*
 * Answers accessibility requests from a desk held in memory, which tests build and change, and
 * records what was asked. A read looks for a scripted reply first and then at the application's or
 * window's own state; a set writes to that same state, so later reads see it. One mutex guards the
 * shared state, since requests and test code may come from different threads. Many changes to the
 * desk raise m_generation, which windowsGeneration() reports while following is on.
 */
#include "support/FakeAccessibility.h"

#include "support/WindowFrame.h"

namespace quillamore {

namespace {

ax::Reply success(ax::AnyValue value) {
    return ax::Reply{ax::Error::success, std::move(value)};
}

ax::Reply failure(ax::Error error) {
    return ax::Reply{error, std::monostate{}};
}

} // namespace

// The count goes on while following is off, so switching it on later reports a number that
// includes the earlier changes.
std::optional<quint64> FakeAccessibility::windowsGeneration() {
    std::lock_guard lock(m_mutex);
    return m_followsChanges ? std::optional<quint64>(m_generation) : std::nullopt;
}

void FakeAccessibility::followChanges(bool on) {
    std::lock_guard lock(m_mutex);
    m_followsChanges = on;
}

Trust FakeAccessibility::isProcessTrusted() {
    std::lock_guard lock(m_mutex);
    return m_trust;
}

// Only counts the request; trust changes through setTrusted() and setTrustUnknown().
void FakeAccessibility::requestTrust() {
    std::lock_guard lock(m_mutex);
    ++m_trustRequests;
}

void FakeAccessibility::setGlobalMessagingTimeout(float seconds) {
    std::lock_guard lock(m_mutex);
    m_globalTimeout = seconds;
}

void FakeAccessibility::setMessagingTimeout(const Element& element, float seconds) {
    std::lock_guard lock(m_mutex);
    // Zero or less removes the element's own timeout, and the global one applies to it again.
    if (seconds > 0)
        m_elementTimeouts.insert(element, seconds);
    else
        m_elementTimeouts.remove(element);
}

Element FakeAccessibility::applicationElement(qint32 pid) {
    // like the platform: an element for any pid; requests on one that does not run fail
    return Element{Element::Kind::application, pid, 0};
}

ax::Reply FakeAccessibility::copyAttribute(const Element& element, const QString& attribute) {
    std::lock_guard lock(m_mutex);
    // Counted before an answer is found, so scripted and failing reads count too.
    ++m_reads;
    ++m_readCounts[{element, attribute}];
    // Keeps the timeout that held for this read: with 2 s set globally and 0.5 s on the element it
    // stores 0.5. A later read of the same attribute replaces it.
    m_readTimeouts.insert({element, attribute}, m_elementTimeouts.value(element, m_globalTimeout));

    // A scripted reply beats everything below, even for a window that has vanished or a pid that
    // does not run.
    const auto scripted = m_replies.constFind({element, attribute});
    if (scripted != m_replies.constEnd())
        return *scripted;

    if (element.kind == Element::Kind::application) {
        const auto app = m_applications.constFind(qint32(element.key));
        if (app == m_applications.constEnd())
            return failure(ax::Error::invalidElement);
        if (attribute == ax::windows)
            return success(app->windows);
        // No focused window gives noValue, which a caller can tell from the attributeUnsupported
        // of an unknown attribute.
        if (attribute == ax::focusedWindow)
            return app->focused ? success(*app->focused) : failure(ax::Error::noValue);
        return failure(ax::Error::attributeUnsupported);
    }

    const Window* window = liveWindow(element);
    if (!window)
        return failure(ax::Error::invalidElement);
    const auto value = window->values.constFind(attribute);
    if (value == window->values.constEnd())
        return failure(ax::Error::noValue);
    return success(*value);
}

// The checks run in order and the first that fits decides: a vanished window gives invalidElement
// whatever the attribute, and a refusing window gives cannotComplete before the type of the value
// is looked at.
ax::Error FakeAccessibility::setAttribute(const Element& element, const QString& attribute,
                                          const ax::Value& value) {
    std::lock_guard lock(m_mutex);
    ax::Error error = ax::Error::success;
    Window* window = liveWindow(element);
    if (!window)
        error = ax::Error::invalidElement;
    else if (attribute != ax::position && attribute != ax::size)
        error = ax::Error::attributeUnsupported;
    else if (window->moves == Moves::refuse || window->refused.contains(attribute))
        error = ax::Error::cannotComplete;
    else if (attribute == ax::position && !std::holds_alternative<ax::Point>(value.data))
        error = ax::Error::illegalArgument;
    else if (attribute == ax::size && !std::holds_alternative<ax::Size>(value.data))
        error = ax::Error::illegalArgument;

    // Without Moves::apply a window that does not refuse still reports success but keeps its old
    // values, so the caller learns of it only by reading back.
    if (error == ax::Error::success && window->moves == Moves::apply) {
        ax::Value stored = value;
        // Each side is limited alone: 900 x 500 with a maximum of 800 x 600 is stored as 800 x
        // 500, and success is still reported.
        if (auto* size = std::get_if<ax::Size>(&stored.data); size && window->maximumSize) {
            size->width = std::min(size->width, window->maximumSize->width);
            size->height = std::min(size->height, window->maximumSize->height);
        }
        window->values.insert(attribute, stored);
        ++m_generation;
    }
    // Records the value as asked, not as limited, and failed requests as well.
    m_sets.append(SetRequest{element, attribute, value, error});
    return error;
}

ax::Error FakeAccessibility::setWindowState(const Element& element, const WindowState& state) {
    std::lock_guard lock(m_mutex);
    // Recorded before the checks, so states that are then refused appear in stateSets() too,
    // without their error.
    m_stateSets.append({element, state});
    Window* window = liveWindow(element);
    if (!window)
        return ax::Error::invalidElement;
    if (window->moves == Moves::refuse || window->refused.contains(ax::windowState))
        return ax::Error::cannotComplete;
    if (window->moves == Moves::apply) {
        window->values.insert(ax::windowState, state);
        ++m_generation;
    }
    return ax::Error::success;
}

Element FakeAccessibility::addApplication(qint32 pid) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    // operator[] makes the entry or finds the existing one, so adding an application twice keeps
    // its windows.
    Application& app = m_applications[pid];
    app.element = Element{Element::Kind::application, pid, 0};
    return app.element;
}

// Makes the application when needed, so addApplication() need not come first.
Element FakeAccessibility::addWindow(qint32 pid, const WindowSpec& spec) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    Application& app = m_applications[pid];
    app.element = Element{Element::Kind::application, pid, 0};

    Window window;
    // Both counters only go up, so the element of a vanished window never equals that of a later
    // one.
    window.element = Element{Element::Kind::window, m_nextWindowId++, m_nextLifetime++};
    window.values.insert(ax::subrole, spec.subrole);
    window.values.insert(ax::windowState, spec.state);
    window.values.insert(ax::identifier, spec.identifier);
    window.values.insert(ax::title, spec.title);
    window.values.insert(ax::position, ax::Value{ax::Point{spec.frame.x, spec.frame.y}});
    window.values.insert(ax::size, ax::Value{ax::Size{spec.frame.width, spec.frame.height}});
    app.windows.append(window.element);
    m_windows.insert(window.element, window);
    return window.element;
}

// Clears the window from the lists and the focus as well, so that no application still hands out
// an element whose reads fail. Replies scripted for it stay until clearReply().
void FakeAccessibility::vanish(const Element& window) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_windows.remove(window);
    for (Application& app : m_applications) {
        app.windows.removeAll(window);
        if (app.focused == window)
            app.focused.reset();
    }
}

void FakeAccessibility::quit(qint32 pid) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    const auto app = m_applications.constFind(pid);
    if (app == m_applications.constEnd())
        return;
    // The windows go first, because the list naming them is erased with the application.
    for (const Element& window : app->windows)
        m_windows.remove(window);
    m_applications.erase(app);
}

QList<Element> FakeAccessibility::windows(qint32 pid) const {
    std::lock_guard lock(m_mutex);
    return m_applications.value(pid).windows;
}

// Scripts a reply and leaves the window's own values alone: frameOf() does not see it, and a later
// setAttribute() does not change what is read until clearReply(). The lock is left to setReply().
void FakeAccessibility::setValue(const Element& element, const QString& attribute,
                                 const ax::AnyValue& value) {
    setReply(element, attribute, success(value));
}

void FakeAccessibility::setReply(const Element& element, const QString& attribute, const ax::Reply& reply) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_replies.insert({element, attribute}, reply);
}

void FakeAccessibility::clearReply(const Element& element, const QString& attribute) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_replies.remove({element, attribute});
}

// Makes the application when needed, does not check that the window is live, and leaves
// m_generation as it is.
void FakeAccessibility::setFocusedWindow(qint32 pid, const Element& window) {
    std::lock_guard lock(m_mutex);
    Application& app = m_applications[pid];
    app.element = Element{Element::Kind::application, pid, 0};
    app.focused = window;
}

// An element without a live window is ignored here, as in refuseAttribute() and setMaximumSize().
void FakeAccessibility::setMoves(const Element& window, Moves moves) {
    std::lock_guard lock(m_mutex);
    if (Window* w = liveWindow(window))
        w->moves = moves;
}

// Refusals add up and concern setting only; reads of the attribute still succeed.
void FakeAccessibility::refuseAttribute(const Element& window, const QString& attribute) {
    std::lock_guard lock(m_mutex);
    if (Window* w = liveWindow(window))
        w->refused.insert(attribute);
}

// Limits later calls of setAttribute(); the present size stays, and setFrame() is not limited.
void FakeAccessibility::setMaximumSize(const Element& window, const ax::Size& size) {
    std::lock_guard lock(m_mutex);
    if (Window* w = liveWindow(window))
        w->maximumSize = size;
}

std::optional<Rect> FakeAccessibility::frameOf(const Element& window) const {
    std::lock_guard lock(m_mutex);
    const Window* w = liveWindow(window);
    if (!w)
        return std::nullopt;
    // Built from the window's own values, so a scripted position or size has no part in it.
    return frameFrom(w->values.value(ax::position), w->values.value(ax::size));
}

// Moves the window past its refusals and maximum size, and nothing is added to sets(), so it can
// be told from a move made through setAttribute().
void FakeAccessibility::setFrame(const Element& window, const Rect& frame) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    if (Window* w = liveWindow(window)) {
        w->values.insert(ax::position, ax::Value{ax::Point{frame.x, frame.y}});
        w->values.insert(ax::size, ax::Value{ax::Size{frame.width, frame.height}});
    }
}

void FakeAccessibility::setTrusted(bool trusted) {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_trust = trusted ? Trust::trusted : Trust::untrusted;
}

void FakeAccessibility::setTrustUnknown() {
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_trust = Trust::unknown;
}

int FakeAccessibility::trustRequests() const {
    std::lock_guard lock(m_mutex);
    return m_trustRequests;
}

float FakeAccessibility::globalTimeout() const {
    std::lock_guard lock(m_mutex);
    return m_globalTimeout;
}

std::optional<float> FakeAccessibility::readTimeout(const Element& element, const QString& attribute) const {
    std::lock_guard lock(m_mutex);
    // Empty when the attribute was never read. resetCounts() keeps these entries, so an answer may
    // come from before a reset.
    const auto found = m_readTimeouts.constFind({element, attribute});
    if (found == m_readTimeouts.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<float> FakeAccessibility::elementTimeout(const Element& element) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_elementTimeouts.constFind(element);
    if (found == m_elementTimeouts.constEnd())
        return std::nullopt;
    return *found;
}

int FakeAccessibility::reads() const {
    std::lock_guard lock(m_mutex);
    return m_reads;
}

int FakeAccessibility::reads(const Element& element, const QString& attribute) const {
    std::lock_guard lock(m_mutex);
    return m_readCounts.value({element, attribute});
}

// Returns a copy made under the lock, so the caller can go through it while requests go on.
QList<std::pair<Element, WindowState>> FakeAccessibility::stateSets() const {
    std::lock_guard lock(m_mutex);
    return m_stateSets;
}

QList<FakeAccessibility::SetRequest> FakeAccessibility::sets() const {
    std::lock_guard lock(m_mutex);
    return m_sets;
}

// Trust requests, recorded timeouts and m_generation are kept; a test that needs those afresh has
// to compare with an earlier value.
void FakeAccessibility::resetCounts() {
    std::lock_guard lock(m_mutex);
    m_reads = 0;
    m_readCounts.clear();
    m_sets.clear();
    m_stateSets.clear();
}

// The caller must hold m_mutex and use the pointer only while it does, since removing or adding
// windows can make it invalid. Null for application elements and vanished windows.
FakeAccessibility::Window* FakeAccessibility::liveWindow(const Element& element) {
    const auto found = m_windows.find(element);
    return found == m_windows.end() ? nullptr : &*found;
}

const FakeAccessibility::Window* FakeAccessibility::liveWindow(const Element& element) const {
    const auto found = m_windows.constFind(element);
    return found == m_windows.constEnd() ? nullptr : &*found;
}

} // namespace quillamore
