#pragma once

#include "platform/Remote.h"

#include <QObject>
#include <QPointer>

namespace quillamore {

class Controller;

// Runs the bus's requests through the controller's own operations, as the menu would, and answers once
// the operation has ended: a run (capture or placement) when `acting` goes false again, anything else at
// once.
class RemoteCommands final : public QObject, public Remote {
    Q_OBJECT
public:
    explicit RemoteCommands(Controller& controller, QObject* parent = nullptr);
    ~RemoteCommands() override;

    void run(const RemoteRequest& request, std::function<void(const RemoteReply&)> reply) override;

    QString status() const override;
    bool automatic() const override;
    QString setupName() const override;
    QString setups() const override;
    QString pins() const override;
    QList<RemoteSetup> setupList() const override;
    QList<RemotePin> pinList() const override;

    // How long a run may take before the caller is told it did not end; the run itself goes on.
    void setRunTimeout(int ms) { m_runTimeoutMs = ms; }

signals:
    // A caller asked for the settings window.
    void settingsRequested();

private:
    void start(const RemoteRequest& request, const std::function<void(const RemoteReply&)>& reply);

    Controller& m_controller;
    int m_runTimeoutMs = 120000;
};

} // namespace quillamore
