#pragma once

#include "platform/Accessibility.h"
#include "platform/gnome/ShellBus.h"
#include "platform/gnome/ShellFacts.h"

#include <QHash>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quillamore {

// Other applications' windows through the Shell extension's org.quillamore.Shell1. Applications are
// process keys, windows mutter's window ids. One list of every window serves a scan: reading an
// application's "AXWindows" fetches it, the per-window reads answer from it. An extension that sends
// each window's reading with its change (interface version 2) keeps that list current: once read, it
// is asked again only when the monitors or the extension change.
class GnomeAccessibility : public Accessibility {
public:
    explicit GnomeAccessibility(gnome::ShellBus bus = gnome::ShellBus());

    Trust isProcessTrusted() override;
    void requestTrust() override;
    AccessRoute accessRoute() const override { return AccessRoute::shellExtension; }
    ExtensionStatus extensionStatus() override;
    void setGlobalMessagingTimeout(float seconds) override;
    void setMessagingTimeout(const Element& element, float seconds) override;
    Element applicationElement(qint32 pid) override;
    ax::Reply copyAttribute(const Element& element, const QString& attribute) override;
    ax::Error setAttribute(const Element& element, const QString& attribute, const ax::Value& value) override;
    ax::Error setWindowState(const Element& window, const WindowState& state) override;
    // One ApplyFrames call for all of them; the extension answers once it has applied every one.
    QList<ax::Error> setFrames(const QList<FrameRequest>& requests) override;
    // Every change the extension told, while it tells them with what changed; main thread.
    std::optional<quint64> windowsGeneration() override;

    // The windows as the extension lists them now, or as a scan just read them; nothing when the
    // extension did not answer.
    std::optional<QList<gnome::ShellWindow>> windows(bool fresh = false);
    // Something changed (the monitors, or a window an older extension told of): the next read asks
    // again.
    void invalidate();
    // The extension came or went: what it can tell is learnt again.
    void extensionChanged();
    // What the extension's signals told (main thread); a list kept current takes them in.
    void windowUpdated(const gnome::ShellWindow& window);
    void windowClosed(quint64 id);
    void focusChanged(quint64 id);
    void stackingChanged(const QList<quint64>& ids);
    // Whether the extension sends what changed with its signals, as its version said.
    bool keepsCurrent() const { return m_keepsCurrent; }

    // The longest wait for the extension to apply a batch of moves.
    void setApplyTimeout(double seconds) { m_applyTimeout = seconds; }
    // The longest wait for the moved windows to show their new frames.
    void setMoveSettleTimeout(double seconds) { m_settleTimeout = seconds; }

private:
    struct Snapshot {
        QList<gnome::ShellWindow> windows;
        std::optional<PixelRect> primary;
        std::chrono::steady_clock::time_point fetched;
        quint64 generation = 0;
        bool live = false; // kept current from the signals, whatever its age
    };
    struct Update {
        enum class Kind : quint8 { window, closed, focus, stacking };
        Kind kind = Kind::window;
        gnome::ShellWindow window;
        quint64 id = 0;
        QList<quint64> ids;
    };
    static void applyUpdate(Snapshot& snapshot, const Update& update);
    void told(Update update);

    int timeoutMs(const Element& element) const;
    // Reads the list (and the primary's place) unless the one held is recent and nothing changed since.
    std::optional<Snapshot> snapshot(const Element& asking, std::chrono::milliseconds life);
    ax::Reply windowsOf(const Element& app);
    ax::Reply focusedWindowOf(const Element& app);
    ax::Reply windowAttribute(const Element& window, const QString& attribute);
    Element windowElement(quint64 id) const;
    void awaitFrames(QList<gnome::WireFrame> moved);
    QList<ax::Error> apply(const QList<FrameRequest>& requests,
                           const QList<std::optional<QVariantMap>>& states);

    gnome::ShellBus m_bus;
    double m_applyTimeout = 2.0;
    double m_settleTimeout = 0.25;
    std::atomic<quint64> m_generation{1};
    std::atomic<bool> m_keepsCurrent{false};

    mutable std::mutex m_mutex; // guards everything below
    double m_globalTimeout = 0.35;
    std::map<std::thread::id, QHash<Element, double>> m_timeouts;
    std::optional<Snapshot> m_snapshot;
    std::optional<bool> m_trusted;
    // a list read while signals came in takes them in after its answer, which may predate them
    int m_fetching = 0;
    QList<Update> m_replay;
    quint64 m_invalidations = 0;
};

} // namespace quillamore
