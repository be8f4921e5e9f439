/*
 * Checks the autostart entry that the login item writes, reads and removes, above all that its
 * Exec line starts just the given program. A fixture points XDG_CONFIG_HOME at a temporary folder
 * for each test and puts the old value back afterwards. The quoting test registers a path, takes
 * the Exec value from the file and parses it as a launcher would, so the round trip must end in
 * one argument equal to the path. Other tests write entries by hand and ask for the status, or
 * make registration fail and expect a reason.
 */
#include "platform/xdg/AutostartLoginItem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace quillamore {

namespace {

// What a launcher makes of an Exec value: string escapes first, then quoting and field codes.
QStringList launcherArguments(const QString& exec) {
    // The two passes undo two layers of escaping: four backslashes in the file become two here
    // and, inside quotes, one in the second pass.
    QString unescaped;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (exec[i] != QLatin1Char('\\') || i + 1 == exec.size()) {
            unescaped += exec[i];
            continue;
        }
        // Stepping over the escaped character keeps the second of two backslashes from starting an
        // escape of its own.
        const QChar next = exec[++i];
        if (next == QLatin1Char('s'))
            unescaped += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            unescaped += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            unescaped += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            unescaped += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            unescaped += QLatin1Char('\\');
        else
            ADD_FAILURE() << "unknown string escape \\" << QString(next).toStdString();
    }

    QStringList arguments;
    QString current;
    bool quoted = false;
    // Tells an empty argument from none: a pair of quotes with nothing between them gives an empty
    // string, a run of spaces gives nothing.
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Inside quotes a space is plain text, so a path with a space stays one argument. The
        // closing quote ends the quoting, not the argument.
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\') && i + 1 < unescaped.size() &&
                       QStringLiteral("\"`$\\").contains(unescaped[i + 1])) {
                // The backslash is dropped only before a quote, backtick, dollar sign or
                // backslash; before other characters it stays in the argument.
                current += unescaped[++i];
            } else if (c == QLatin1Char('%')) {
                // only %% may appear; a lone field code would be expanded by the launcher
                EXPECT_EQ(QStringView(unescaped).mid(i + 1, 1), QStringLiteral("%"))
                    << "field code in " << exec.toStdString();
                current += QLatin1Char('%');
                // Passes over the second percent sign, so 100%% in the entry reads as 100%.
                ++i;
            } else {
                // A backtick or dollar sign that gets here had no backslash before it, which
                // counts as a failure.
                EXPECT_FALSE(c == QLatin1Char('`') || c == QLatin1Char('$')) << exec.toStdString();
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c == QLatin1Char(' ')) {
            if (any)
                arguments.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote in " << exec.toStdString();
    // No space follows the last argument, so it is added here.
    if (any)
        arguments.append(current);
    return arguments;
}

class AutostartTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        // The folder is named but not made: registering has to create the path, and the failure
        // test can put a file in its place.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    }
    void TearDown() override {
        // A null value means the variable was not set, so it is removed again and not written back
        // as an empty one.
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    QString entry() const { return dir.filePath(QStringLiteral("config/autostart/quillamore.desktop")); }
    // Returns the value of the first Exec line, still escaped. Without such a line it is empty,
    // which parses to no arguments and fails the caller's comparison.
    QString execLine() const {
        QFile file(entry());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^Exec=(.*)$"), QRegularExpression::MultilineOption)
                .match(text);
        return m.captured(1);
    }
    // Makes the folder first, as QFile creates no missing folders. The file is closed on return,
    // so the text is on disk before the status is asked for. ASSERT_TRUE needs a function that
    // returns void.
    void write(const QString& text) const {
        QDir().mkpath(QFileInfo(entry()).absolutePath());
        QFile file(entry());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }

    QTemporaryDir dir;
    QByteArray savedConfig;
};

class ExecQuotingTest : public AutostartTest, public testing::WithParamInterface<const char*> {};

// Each path must come back whole. Merely put in quotes, the one with the touch command would fall
// into five arguments, since its own quotes would end and reopen the quoting.
TEST_P(ExecQuotingTest, PathCannotChangeTheCommand) {
    const QString program = QString::fromUtf8(GetParam());
    AutostartLoginItem item(program);
    // An empty optional means success; otherwise it holds the reason.
    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(launcherArguments(execLine()), QStringList{program});
}

INSTANTIATE_TEST_SUITE_P(Paths, ExecQuotingTest,
                         testing::Values("/usr/bin/quillamore", "/opt/My Apps/quillamore",
                                         "/home/a\"b/quillamore", "/home/$HOME/quillamore",
                                         "/home/back\\slash/quillamore", "/home/100%/%f quillamore",
                                         "/home/`rm -rf ~`/quillamore", "/home/x\" ; touch pwned; \"/q",
                                         "/home/tab\there/quillamore", "/home/ünï cödé/quillamore"));

// The steps build on each other, as each status check looks at what the step before left in the
// folder.
TEST_F(AutostartTest, RegisterAndUnregister) {
    AutostartLoginItem item(QStringLiteral("/usr/bin/quillamore"));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing to remove is no failure

    ASSERT_EQ(item.registerItem(), std::nullopt);
    EXPECT_EQ(AutostartLoginItem::entryPath(), entry());
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    ASSERT_EQ(item.registerItem(), std::nullopt); // again: replaced, still one entry
    EXPECT_EQ(QDir(QFileInfo(entry()).absolutePath()).entryList(QDir::Files).size(), 1);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(item.status(), LoginItem::Status::notRegistered);
}

struct StatusCase {
    const char* name;
    const char* text;
    LoginItem::Status status;
};

// Without this gtest would print the struct as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class AutostartStatusTest : public AutostartTest, public testing::WithParamInterface<StatusCase> {};

// Hidden counts only in the Desktop Entry group, and spaces around its equals sign are accepted.
// An entry without the key is enabled, even an empty file.
TEST_P(AutostartStatusTest, HiddenEntriesAreOff) {
    write(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(AutostartLoginItem().status(), GetParam().status);
}

// The lambda makes the row names part of the test names, so they must be unique and hold no spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Entries, AutostartStatusTest,
    testing::Values(
        StatusCase{"plain", "[Desktop Entry]\nExec=q\n", LoginItem::Status::enabled},
        StatusCase{"hidden", "[Desktop Entry]\nExec=q\nHidden=true\n", LoginItem::Status::notRegistered},
        StatusCase{"hiddenSpaced", "[Desktop Entry]\nHidden = true\n", LoginItem::Status::notRegistered},
        StatusCase{"notHidden", "[Desktop Entry]\nHidden=false\n", LoginItem::Status::enabled},
        StatusCase{"hiddenInAnotherGroup", "[Desktop Entry]\nExec=q\n[Desktop Action x]\nHidden=true\n",
                   LoginItem::Status::enabled},
        StatusCase{"empty", "", LoginItem::Status::enabled}),
    [](const testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

TEST_F(AutostartTest, FailuresAnswerTheReason) {
    // the config home is a file: the autostart folder cannot be made
    QFile blocker(dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::optional<QString> reason =
        AutostartLoginItem(QStringLiteral("/usr/bin/quillamore")).registerItem();
    // Has to stop the test on failure, because the next line dereferences the reason.
    ASSERT_TRUE(reason.has_value());
    EXPECT_FALSE(reason->isEmpty());

    EXPECT_TRUE(AutostartLoginItem(QStringLiteral("relative/quillamore")).registerItem().has_value());
}

// A relative value is treated as if the variable were not set. Only the path is computed here, so
// nothing is written to the real home folder.
TEST_F(AutostartTest, RelativeConfigHomeIsIgnored) {
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(AutostartLoginItem::entryPath(),
              QDir::homePath() + QStringLiteral("/.config/autostart/quillamore.desktop"));
}

} // namespace

} // namespace quillamore
