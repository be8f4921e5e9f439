#include "ControllerRig.h"

#include "controller/Logging.h"

#include <QLoggingCategory>
#include <QMutex>

namespace quillamore {

// What the logging categories tell a user finding out why a window did not come back.

using namespace rig;

namespace {

// Every message of the quillamore categories while it lives, with them switched on.
class LogCapture {
public:
    LogCapture() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        QLoggingCategory::setFilterRules(QStringLiteral("quillamore.*.debug=true"));
    }
    ~LogCapture() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    QStringList lines(const char* category) const {
        QStringList found;
        for (const auto& [name, text] : m_lines)
            if (name == QLatin1String(category))
                found.append(text);
        return found;
    }
    QString all() const {
        QStringList texts;
        for (const auto& line : m_lines)
            texts.append(line.second);
        return texts.join(QLatin1Char('\n'));
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (s_lines && context.category &&
            QLatin1String(context.category).startsWith(QLatin1String("quillamore.")))
            s_lines->append({QString::fromLatin1(context.category), message});
    }

    static inline QList<std::pair<QString, QString>>* s_lines = nullptr;
    QList<std::pair<QString, QString>> m_lines;
    QtMessageHandler m_previous = nullptr;
};

QString shortId(const SavedWindow& window) {
    return window.id.toString(QUuid::WithoutBraces).left(8);
}

bool mentions(const QStringList& lines, const QString& app, const SavedWindow& window,
              const QString& reason) {
    const QString start = app + QStringLiteral(" #") + shortId(window) + QStringLiteral(": ");
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.trimmed().startsWith(start) && line.contains(reason);
    });
}

TEST(ControllerLogging, QuietUnlessSwitchedOn) {
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        GTEST_SKIP() << "QT_LOGGING_RULES is set";
    for (const QLoggingCategory* category : {&logCapture(), &logRestore(), &logDisplays(), &logSession()}) {
        SCOPED_TRACE(category->categoryName());
        EXPECT_FALSE(category->isDebugEnabled());
        EXPECT_FALSE(category->isInfoEnabled());
        EXPECT_TRUE(category->isWarningEnabled());
    }
}

// The automatic restore after start, with one window of each fate: each is named with its reason, and no
// title reaches the log.
TEST(ControllerLogging, ARestoreSaysWhatBecameOfEachWindow) {
    Rig r;
    const Element draft = r.addWindow(editorPid, "editor", "Secret Draft", Rect{0, 0, 400, 300});
    const Element shell = r.addWindow(termPid, "term", "Secret Shell", Rect{1950, 50, 400, 300});
    r.addWindow(mailPid, "mail", "Secret Inbox", Rect{100, 100, 500, 400});
    r.accessibility.setMoves(shell, FakeAccessibility::Moves::refuse);

    const SavedWindow moved = savedWindow("editor", "Secret Draft", leftId, Rect{300, 200, 800, 600});
    const SavedWindow refused = savedWindow("term", "Secret Shell", rightId, Rect{2300, 250, 800, 600});
    const SavedWindow gone = savedWindow("viewer", "Secret Photo", leftId, Rect{50, 50, 300, 300});
    // saved on a display the setup does not list: nowhere to put it
    const SavedWindow homeless = savedWindow("mail", "Secret Inbox", thirdId, Rect{3900, 100, 500, 400});
    const Layout layout{r.clock.now(), r.displays(), {moved, refused, gone, homeless}};
    r.writeProfiles({{r.key(), Profile{QString(), layout, {}}}});

    LogCapture log;
    r.started();
    r.after(int(Controller::settleDelay) + 1);
    ASSERT_EQ(r.frameOf(draft), moved.frame);

    const QStringList restore = log.lines("quillamore.restore");
    EXPECT_TRUE(restore.filter(QStringLiteral("1 of 4 windows in place")).size() == 1)
        << log.all().toStdString();
    EXPECT_TRUE(mentions(restore, "editor", moved, QStringLiteral("moved to ") + leftId))
        << log.all().toStdString();
    EXPECT_TRUE(mentions(restore, "term", refused, QStringLiteral("refused"))) << log.all().toStdString();
    EXPECT_TRUE(mentions(restore, "viewer", gone, QStringLiteral("no live window matched")))
        << log.all().toStdString();
    EXPECT_TRUE(mentions(restore, "mail", homeless, QStringLiteral("no destination display")))
        << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("Secret"))) << log.all().toStdString();
}

// Captures, display changes and session changes each leave a line.
TEST(ControllerLogging, CapturesAndChangesAreLogged) {
    Rig r;
    r.addWindow(editorPid, "editor", "Secret Draft", Rect{0, 0, 400, 300});
    r.addWindow(editorPid, "editor", "Secret Notes", Rect{500, 0, 400, 300});
    r.addWindow(termPid, "term", "Secret Shell", Rect{1950, 50, 400, 300});
    const QString bothKey = r.key();

    LogCapture log;
    r.started();
    r.after(int(Controller::settleDelay + Controller::sampleInterval) + 1);
    r.plugLeftOnly();
    emit r.notifications.screenParametersChanged();
    emit r.notifications.screenIsLocked();
    emit r.notifications.screenIsUnlocked();
    r.settle();

    EXPECT_FALSE(log.lines("quillamore.capture")
                     .filter(QStringLiteral("on %1: 3 windows (editor ×2, term ×1)").arg(bothKey))
                     .isEmpty())
        << log.all().toStdString();
    EXPECT_FALSE(log.lines("quillamore.displays").filter(QStringLiteral("-> \"%1\"").arg(leftId)).isEmpty())
        << log.all().toStdString();
    const QStringList session = log.lines("quillamore.session");
    EXPECT_FALSE(session.filter(QStringLiteral("suspended by \"lock\"")).isEmpty())
        << log.all().toStdString();
    EXPECT_FALSE(session.filter(QStringLiteral("\"lock\" ended")).isEmpty()) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("Secret"))) << log.all().toStdString();
}

} // namespace

} // namespace quillamore
