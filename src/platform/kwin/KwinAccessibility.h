#pragma once

#include "platform/Accessibility.h"
#include "platform/kwin/ScriptBridge.h"

#include <QHash>

#include <chrono>
#include <mutex>
#include <optional>

namespace quillamore {

// Other applications' windows through our KWin script: reads answer from its last report, which it
// sends whenever KWin signals a change; moves go to it as one batch. Applications are process keys,
// windows numbers the program gives KWin's window ids, never twice in one run.
class KwinAccessibility : public Accessibility {
public:
    explicit KwinAccessibility(kwin::ScriptBridge& bridge);

    Trust isProcessTrusted() override;
    void requestTrust() override {}
    AccessRoute accessRoute() const override { return AccessRoute::kwinScript; }
    // Every read answers from the last report: it changes only when a report does.
    std::optional<quint64> windowsGeneration() override { return m_bridge.windowsGeneration(); }
    void setGlobalMessagingTimeout(float) override {}
    void setMessagingTimeout(const Element&, float) override {}
    Element applicationElement(qint32 pid) override;
    ax::Reply copyAttribute(const Element& element, const QString& attribute) override;
    ax::Error setAttribute(const Element& element, const QString& attribute, const ax::Value& value) override;
    ax::Error setWindowState(const Element& window, const WindowState& state) override;
    // One batch for all of them; the script answers once it has applied every one.
    QList<ax::Error> setFrames(const QList<FrameRequest>& requests) override;

    // The script's last report; nothing before the first.
    std::optional<kwin::Report> report() const;

    void setApplyTimeout(std::chrono::milliseconds timeout) { m_applyTimeout = timeout; }
    // The longest wait for the moved windows to show their new frames.
    void setMoveSettleTimeout(std::chrono::milliseconds timeout) { m_settleTimeout = timeout; }

private:
    // A window of the last report, and its frame in the global top-left space, which is relative to the
    // primary's corner: nothing when the report has no outputs.
    struct Found {
        ax::Error error = ax::Error::success;
        kwin::ScriptWindow window;
        std::optional<Rect> frame;
    };
    Found lookup(const Element& window) const;

    Element windowElement(const QString& id);
    std::optional<QString> windowId(const Element& window) const;
    ax::Reply windowAttribute(const Element& window, const QString& attribute);
    QList<ax::Error> apply(const QList<FrameRequest>& requests);
    void awaitFrames(QList<kwin::Placement> moved, quint64 reports);

    kwin::ScriptBridge& m_bridge;
    std::chrono::milliseconds m_applyTimeout{2000};
    std::chrono::milliseconds m_settleTimeout{500};

    mutable std::mutex m_mutex; // guards the ids
    QHash<QString, qint64> m_keys;
    QHash<qint64, QString> m_ids;
};

} // namespace quillamore
