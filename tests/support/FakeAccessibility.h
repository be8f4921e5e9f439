#pragma once

#include "platform/Accessibility.h"

#include <QHash>
#include <QSet>

#include <mutex>

namespace quillamore {

// A recorded window tree: applications by process id, each with its windows in order, each window with
// its attributes. Any read can be scripted to fail, time out or answer another type; windows can vanish;
// moves can be refused, accepted but ignored, clamped to a size, or applied. Every request is counted.
// One lock guards everything, so a worker thread and the test thread may use it together.
class FakeAccessibility final : public Accessibility {
public:
    // How a window answers "AXPosition"/"AXSize" writes.
    enum class Moves {
        apply,  // takes the value
        refuse, // answers a failure and stays
        ignore, // answers success and stays
    };

    struct WindowSpec {
        Rect frame;
        QString title;
        QString identifier;
        QString subrole = ax::standardWindow;
        WindowState state;
    };

    struct SetRequest {
        Element element;
        QString attribute;
        ax::Value value;
        ax::Error error;
    };

    // --- Accessibility
    Trust isProcessTrusted() override;
    void requestTrust() override;
    AccessRoute accessRoute() const override { return m_route; }
    // Counted only once followChanges(true) said so: every change to the tree, a scripted answer or the
    // trust raises it, as a backend that follows the desk's events raises its own.
    std::optional<quint64> windowsGeneration() override;
    void setGlobalMessagingTimeout(float seconds) override;
    void setMessagingTimeout(const Element& element, float seconds) override;
    Element applicationElement(qint32 pid) override;
    ax::Reply copyAttribute(const Element& element, const QString& attribute) override;
    ax::Error setAttribute(const Element& element, const QString& attribute, const ax::Value& value) override;
    // Takes the state as asked, unless the window refuses moves or this attribute.
    ax::Error setWindowState(const Element& window, const WindowState& state) override;

    // --- the tree
    Element addApplication(qint32 pid);
    // A new window at the end of the application's list (the application is added when missing).
    Element addWindow(qint32 pid, const WindowSpec& spec);
    // The window is gone: out of its application's list, every request on it fails.
    void vanish(const Element& window);
    // The application quit: it and its windows vanish. A later addApplication() with the same pid
    // gives new window elements.
    void quit(qint32 pid);
    QList<Element> windows(qint32 pid) const;

    // A successful read answering `value`; overrides what the tree says.
    void setValue(const Element& element, const QString& attribute, const ax::AnyValue& value);
    // A scripted answer, e.g. {ax::Error::cannotComplete, {}} for a timeout.
    void setReply(const Element& element, const QString& attribute, const ax::Reply& reply);
    void clearReply(const Element& element, const QString& attribute);
    void setFocusedWindow(qint32 pid, const Element& window);

    void setMoves(const Element& window, Moves moves);
    // Writes of this one attribute fail (the window accepts the other).
    void refuseAttribute(const Element& window, const QString& attribute);
    // Sizes larger than this are clamped, as a window with a maximum size does.
    void setMaximumSize(const Element& window, const ax::Size& size);
    // The window's frame as the tree holds it (after applied moves).
    std::optional<Rect> frameOf(const Element& window) const;
    void setFrame(const Element& window, const Rect& frame);

    void followChanges(bool on);
    void setTrusted(bool trusted);
    void setAccessRoute(AccessRoute route) { m_route = route; }
    // The trust check fails or times out (unknown) until setTrusted() answers again.
    void setTrustUnknown();
    int trustRequests() const;
    float globalTimeout() const;
    std::optional<float> elementTimeout(const Element& element) const;
    // The timeout that was in force for the last read of this attribute.
    std::optional<float> readTimeout(const Element& element, const QString& attribute) const;

    int reads() const;
    int reads(const Element& element, const QString& attribute) const;
    QList<SetRequest> sets() const;
    // The states asked for with setWindowState, in order.
    QList<std::pair<Element, WindowState>> stateSets() const;
    void resetCounts();

private:
    AccessRoute m_route = AccessRoute::windowManager;
    struct Window {
        Element element;
        QHash<QString, ax::AnyValue> values;
        Moves moves = Moves::apply;
        QSet<QString> refused;
        std::optional<ax::Size> maximumSize;
    };
    struct Application {
        Element element;
        QList<Element> windows;
        std::optional<Element> focused;
    };

    Window* liveWindow(const Element& element);
    const Window* liveWindow(const Element& element) const;

    mutable std::mutex m_mutex;
    QHash<qint32, Application> m_applications;
    QHash<Element, Window> m_windows; // live windows only
    QHash<QPair<Element, QString>, ax::Reply> m_replies;
    qint64 m_nextWindowId = 0x400001;
    quint64 m_nextLifetime = 1;
    Trust m_trust = Trust::trusted;
    bool m_followsChanges = false;
    quint64 m_generation = 1;
    int m_trustRequests = 0;
    float m_globalTimeout = 0;
    QHash<Element, float> m_elementTimeouts;
    QHash<QPair<Element, QString>, float> m_readTimeouts;
    QList<std::pair<Element, WindowState>> m_stateSets;
    int m_reads = 0;
    QHash<QPair<Element, QString>, int> m_readCounts;
    QList<SetRequest> m_sets;
};

} // namespace quillamore
