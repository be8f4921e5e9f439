/*
 * Checks which lines the controller writes to its logging categories and how displays and setups
 * are named in them. LogCapture replaces Qt's message handler while it lives and keeps the text
 * under its category. The controller tests create it just before they start the rig, let time pass
 * and then search the lines. The LogNames tests call the naming functions directly, without a
 * controller or a capture.
 */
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
    // The list is in place before the handler that writes to it, and the categories are switched
    // on last. Handler, rules and s_lines are shared by the whole process, so only one capture may
    // live at a time: the destructor of a second one would clear the pointer the first still
    // needs.
    LogCapture() {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
        QLoggingCategory::setFilterRules(QStringLiteral("quillamore.*.debug=true"));
    }
    ~LogCapture() {
        // The rules would otherwise outlive the capture and leave debug output on for
        // QuietUnlessSwitchedOn, should that test run later.
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    // Gives the messages in the order they arrived. The category must match in full; a common
    // prefix is not enough.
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
    // Static because Qt takes a plain function pointer, which is why the list is reached through
    // s_lines. Messages of other categories are swallowed, not handed on to the previous handler.
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message) {
        if (s_lines && context.category &&
            QLatin1String(context.category).startsWith(QLatin1String("quillamore.")))
            s_lines->append({QString::fromLatin1(context.category), message});
    }

    static inline QList<std::pair<QString, QString>>* s_lines = nullptr;
    QList<std::pair<QString, QString>> m_lines;
    QtMessageHandler m_previous = nullptr;
};

// Without the braces the first eight characters are all hex digits:
// {11111111-1111-4111-8111-111111111111} gives 11111111. With them the opening brace would take up
// one of the eight.
QString shortId(const SavedWindow& window) {
    return window.id.toString(QUuid::WithoutBraces).left(8);
}

// Looks for one line that both starts with the window's app and short id and contains the reason,
// so a reason logged for another window does not count. Lines are trimmed first because they may
// be indented.
bool mentions(const QStringList& lines, const QString& app, const SavedWindow& window,
              const QString& reason) {
    const QString start = app + QStringLiteral(" #") + shortId(window) + QStringLiteral(": ");
    return std::any_of(lines.cbegin(), lines.cend(), [&](const QString& line) {
        return line.trimmed().startsWith(start) && line.contains(reason);
    });
}

TEST(ControllerLogging, QuietUnlessSwitchedOn) {
    // A rule from the environment can switch these categories on, so the defaults could not be
    // judged.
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
    // The titles of all windows here, live and saved, start with "Secret", so a single search at
    // the end covers them all.
    const Element draft = r.addWindow(editorPid, "editor", "Secret Draft", Rect{0, 0, 400, 300});
    const Element shell = r.addWindow(termPid, "term", "Secret Shell", Rect{1950, 50, 400, 300});
    r.addWindow(mailPid, "mail", "Secret Inbox", Rect{100, 100, 500, 400});
    // This window is found but will not move, which sets it apart from the viewer, whose window is
    // not open at all.
    r.accessibility.setMoves(shell, FakeAccessibility::Moves::refuse);

    const SavedWindow moved = savedWindow("editor", "Secret Draft", leftId, Rect{300, 200, 800, 600});
    const SavedWindow refused = savedWindow("term", "Secret Shell", rightId, Rect{2300, 250, 800, 600});
    const SavedWindow gone = savedWindow("viewer", "Secret Photo", leftId, Rect{50, 50, 300, 300});
    // saved on a display the setup does not list: nowhere to put it
    const SavedWindow homeless = savedWindow("mail", "Secret Inbox", thirdId, Rect{3900, 100, 500, 400});
    const Layout layout{r.clock.now(), r.displays(), {moved, refused, gone, homeless}};
    // Written before the start so that the controller finds a profile for the connected setup. The
    // profile has no name, so the log must call it "2-display setup".
    r.writeProfiles({{r.key(), Profile{QString(), layout, {}}}});

    LogCapture log;
    r.started();
    // The cast drops any fraction of the delay; the added 1 makes sure it has passed.
    r.after(int(Controller::settleDelay) + 1);
    ASSERT_EQ(r.frameOf(draft), moved.frame);

    const QStringList restore = log.lines("quillamore.restore");
    // The total of 4 counts the saved windows, including the viewer that has no live window.
    // Exactly one such line may appear, so a second run would fail here too.
    EXPECT_TRUE(restore.filter(QStringLiteral("1 of 4 windows in place")).size() == 1)
        << log.all().toStdString();
    EXPECT_TRUE(restore.filter(QStringLiteral("placement on 2-display setup: 1 of 4")).size() == 1)
        << log.all().toStdString();
    // The destination is the display's number, name and size, followed by the saved frame's x, y
    // and size.
    EXPECT_TRUE(mentions(restore, "editor", moved,
                         QStringLiteral("moved to 1 · Left · 1920 × 1080 (300, 200, 800×600)")))
        << log.all().toStdString();
    EXPECT_TRUE(mentions(restore, "term", refused, QStringLiteral("refused"))) << log.all().toStdString();
    EXPECT_TRUE(mentions(restore, "viewer", gone, QStringLiteral("no live window matched")))
        << log.all().toStdString();
    // The third display is neither connected nor named by the user, so its id is all there is to
    // show.
    EXPECT_TRUE(mentions(restore, "mail", homeless, QStringLiteral("no destination display for ") + thirdId))
        << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("Secret"))) << log.all().toStdString();
    // The left display is connected and must go by number and name, so its id may not turn up
    // anywhere in the log.
    EXPECT_FALSE(log.all().contains(leftId)) << "a display named by its id: " << log.all().toStdString();
}

// Captures, display changes and session changes each leave a line.
TEST(ControllerLogging, CapturesAndChangesAreLogged) {
    Rig r;
    r.addWindow(editorPid, "editor", "Secret Draft", Rect{0, 0, 400, 300});
    r.addWindow(editorPid, "editor", "Secret Notes", Rect{500, 0, 400, 300});
    r.addWindow(termPid, "term", "Secret Shell", Rect{1950, 50, 400, 300});

    LogCapture log;
    r.started();
    // Long enough for the wait after launch and one sample interval, so at least one capture has
    // been logged.
    r.after(int(Controller::settleDelay + Controller::sampleInterval) + 1);
    // the right one larger: the same setup
    r.screens.clear();
    r.screens.addScreen(1, leftId, QStringLiteral("Left"), Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1080});
    r.screens.addScreen(2, rightId, QStringLiteral("Right"), Rect{1920, 0, 2560, 1440},
                        Rect{1920, 0, 2560, 1440});
    // The ids are unchanged and only the right display's size differs, from 1920 × 1080 to 2560 ×
    // 1440. That must read as a resize, while the unplugging that follows is a change of setup.
    emit r.notifications.screenParametersChanged();
    r.plugLeftOnly();
    emit r.notifications.screenParametersChanged();
    emit r.notifications.screenIsLocked();
    emit r.notifications.screenIsUnlocked();
    r.settle();

    EXPECT_FALSE(log.lines("quillamore.capture")
                     .filter(QStringLiteral("on 2-display setup: 3 windows (editor ×2, term ×1)"))
                     .isEmpty())
        << log.all().toStdString();
    // The whole list is compared: two changes give two lines, and neither the start nor the lock
    // and unlock may add one. The setup left over has one display and goes by that display's name.
    EXPECT_EQ(
        log.lines("quillamore.displays"),
        (QStringList{
            "displays moved or resized: 2-display setup (1 · Left · 1920 × 1080, 2 · Right · 2560 × 1440)",
            "displays changed: 2-display setup -> Left (1 · Left · 1920 × 1080)"}))
        << log.all().toStdString();
    const QStringList session = log.lines("quillamore.session");
    EXPECT_FALSE(session.filter(QStringLiteral("suspended by \"lock\"")).isEmpty())
        << log.all().toStdString();
    EXPECT_FALSE(session.filter(QStringLiteral("\"lock\" ended")).isEmpty()) << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("Secret"))) << log.all().toStdString();
}

Display display(const QString& id, const QString& name, const Rect& frame) {
    return Display{id, name, frame, frame, false};
}

// Displays go by their number in desk order, the user's name or the platform's, and their size; one that
// is not connected by the user's name, else its id.
TEST(LogNames, DisplaysAsTheSettingsListThem) {
    // The right display comes first in the list on purpose: numbers follow the position on the
    // desk, so the one at x = 0 is 1 and the one at x = 1440 is 2. The width 2560.7 must be shown
    // as 2560, cut off and not rounded up.
    const QList<Display> connected = {display(rightId, "DELL U2720Q", {1440, 0, 2560.7, 1440}),
                                      display(leftId, "eDP-1", {0, 0, 1440, 900})};
    const QMap<QString, QString> userNames = {{rightId, "Big screen"}, {thirdId, "Projector"}};
    const auto name = logNames::displays(connected, userNames);
    struct Case {
        QString id;
        QString shown;
    };
    const QList<Case> cases = {
        {leftId, "1 · eDP-1 · 1440 × 900"},
        {rightId, "2 · Big screen · 2560 × 1440"},
        {thirdId, "Projector"},
        {"D0000000-0000-5000-8000-00000000000D", "D0000000-0000-5000-8000-00000000000D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name(c.id), c.shown) << c.id.toStdString();
    // The third display has a user name but is not connected, so it is left out.
    EXPECT_EQ(logNames::listed(connected, userNames),
              "(1 · eDP-1 · 1440 × 900, 2 · Big screen · 2560 × 1440)");
    // With no displays the text is empty, without a pair of parentheses.
    EXPECT_EQ(logNames::listed({}, userNames), "");
}

// A setup goes by its label, and by its key as well only where another setup known by that label exists.
TEST(LogNames, SetupsByLabelWithTheKeyOnlyWhereTwoReadTheSame) {
    const Display left = display(leftId, "Left", {0, 0, 1920, 1080});
    const Display right = display(rightId, "Right", {1920, 0, 1920, 1080});
    const Display third = display(thirdId, "Third", {3840, 0, 1920, 1080});
    // Time and windows stay empty, since these cases vary only the name and the displays of a
    // setup.
    const auto saved = [](const QString& name, const QList<Display>& displays) {
        return Profile{name, Layout{{}, displays, {}}, {}};
    };
    const QString both = Display::key({left, right});
    const QString others = Display::key({right, third});
    // The setups are named together in one call, and the expected names stand in the same order.
    // The profiles are the saved setups they may be confused with.
    struct Case {
        const char* what;
        Profiles profiles;
        QList<QList<Display>> setups;
        QStringList named;
    };
    // A clash counts both among the setups asked for and against the saved ones. One unsaved pair
    // reads "2-display setup", but gets its key as soon as another unnamed pair is saved. A pair
    // saved as "Left" clashes with the lone display called Left, so both carry their keys; the key
    // of a single display is its id.
    const QList<Case> cases = {
        {"unsaved, by the count", {}, {{left, right}}, {"2-display setup"}},
        {"unsaved, one display by its name", {}, {{left}}, {"Left"}},
        {"none", {}, {{}}, {"no displays"}},
        {"saved with a name", {{both, saved("Home", {left, right})}}, {{left, right}}, {"Home"}},
        {"a change between two unnamed setups of two",
         {},
         {{left, right}, {right, third}},
         {"2-display setup (" + both + ")", "2-display setup (" + others + ")"}},
        {"a saved setup reads the same",
         {{others, saved({}, {right, third})}},
         {{left, right}},
         {"2-display setup (" + both + ")"}},
        {"a saved setup named like another's display",
         {{both, saved("Left", {left, right})}},
         {{left, right}, {left}},
         {"Left (" + both + ")", "Left (" + leftId + ")"}},
        {"different labels",
         {{both, saved("Home", {left, right})}},
         {{left, right}, {left}},
         {"Home", "Left"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logNames::setups(c.setups, c.profiles), c.named) << c.what;
}

} // namespace

} // namespace quillamore
