#pragma once

#include "ProgramHome.h"

#include <QByteArray>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

// The installed program with a home of its own, run as a session starts it and as a command, and its
// windows on an X display: what the user's stories share on any desk.
namespace quillamore::e2e {

// What a command printed and how it ended.
struct Result {
    int code = -1; // -1: it did not start, did not end, or a signal ended it
    QString out;
    QString err;
};

std::ostream& operator<<(std::ostream& out, const Result& result);

class Program {
public:
    explicit Program(const desk::ProgramHome& home)
        : m_home(home) {}
    ~Program() { kill(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the program as the session starts it (it goes with the test, should the test die).
    testing::AssertionResult start(const QStringList& arguments = {});
    // ... with another environment than the home's, such as a theme of its own.
    testing::AssertionResult start(const QProcessEnvironment& environment, const QStringList& arguments = {});
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 pid() const { return m_process.processId(); }

    // Waits while the program runs, taking its output so it never blocks on a full pipe; false when it
    // ended meanwhile.
    bool runsFor(qint64 ms);
    // Waits while the program runs until the condition holds; false on timeout or when it ended.
    bool runsUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    // Waits while the program runs until the check holds; else why not, with what `status` says and
    // the program's stderr.
    testing::AssertionResult comesTo(const std::function<testing::AssertionResult()>& check, int timeoutMs);
    // Until `status` says `state`; else what it says, with the program's stderr.
    testing::AssertionResult says(const QString& state, int timeoutMs = 10000);
    // Until `status` names another setup than `before` on its first line and says `state`: the program
    // has seen the monitors change.
    testing::AssertionResult noticed(const QString& before, const QString& state);
    // Until `status` answers "Status: Monitoring": it watches the desk and its launch wait is over.
    testing::AssertionResult monitors(int timeoutMs = 20000);

    // Sends it a signal.
    testing::AssertionResult send(int signal);
    // It ended by itself (no signal killed it) with the code, within the timeout.
    testing::AssertionResult exitedWith(int code, int timeoutMs = 20000);
    // Ends it as the session does (SIGTERM); success when it exited 0 by itself.
    testing::AssertionResult endsWithTerm();
    // SIGKILL, and waits until it is gone.
    void kill();

    // What the program wrote to stderr so far.
    std::string stderrText();

    // Runs the installed binary as a command with the same home, to its end.
    Result command(const QStringList& arguments) const;
    // What `status` prints.
    QString status() const;

    const desk::ProgramHome& home() const { return m_home; }

private:
    const desk::ProgramHome& m_home;
    QProcess m_process;
    QByteArray m_errors;
};

// A window of the program's on screen, as the X server has it.
struct ShownWindow {
    quint32 id = 0;
    QString title;
    QRect rect; // root coordinates
};

// The program's windows (class "Quillamore") that are viewable now on the X display.
std::vector<ShownWindow> shownWindows(const QByteArray& display);

} // namespace quillamore::e2e
