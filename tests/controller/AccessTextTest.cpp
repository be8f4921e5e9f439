/*
 * Runs a table of extension statuses through the two texts a user can meet: the refusal of a
 * command and the help for "Window access". Each row places its status in a command state, has
 * commands::refusal judge a save request, and holds the answer against the access functions' texts
 * for the same status. The statuses are written out by hand, so no running GNOME Shell is needed.
 */
#include "controller/AccessText.h"
#include "controller/Commands.h"

#include <gtest/gtest.h>

namespace quillamore {

namespace {

using State = ExtensionStatus::State;

struct AccessCase {
    const char* name;
    ExtensionStatus status;
    QString refusal; // a part of the refused command's sentence
    QString help;    // a part of what "Window access" says to do
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name on a
// failure. The suite below passes no name generator, so the test names themselves carry only an
// index.
void PrintTo(const AccessCase& c, std::ostream* out) {
    *out << c.name;
}

class ExtensionAccessTexts : public testing::TestWithParam<AccessCase> {};

// A refused command and "Window access" say what GNOME Shell reports of the extension, and only the
// one turned off is called not enabled.
TEST_P(ExtensionAccessTexts, SayWhatGnomeShellReports) {
    const AccessCase& c = GetParam();
    commands::State state;
    state.route = AccessRoute::shellExtension;
    state.extension = c.status;
    const std::optional<QString> refused =
        commands::refusal({RemoteRequest::Action::saveLayout, {}, 0, false}, state);
    // Stops here when nothing was refused, because the lines below dereference the optional.
    ASSERT_TRUE(refused);
    // Whole sentences are compared: the command path has to hand on the access text unchanged.
    EXPECT_EQ(*refused, access::extensionRefusal(c.status));
    EXPECT_TRUE(refused->contains(c.refusal)) << refused->toStdString();
    const QString help = access::extensionHelp(c.status);
    EXPECT_TRUE(help.contains(c.help)) << help.toStdString();
    // The flag is compared in both directions below: these two states must bring the "not enabled"
    // and "Turn on extensions" wording, and the others must not contain it.
    const bool off = c.status.state == State::disabled || c.status.state == State::unknown;
    EXPECT_EQ(refused->contains(QStringLiteral("not enabled")), off) << refused->toStdString();
    EXPECT_EQ(help.contains(QStringLiteral("Turn on extensions")), off) << help.toStdString();
}

// In the status braces the second value is the error text, quoted back in the help of the "error"
// row, and the third is the version, such as 51.0 in "outOfDate". With no version the sentence
// falls back to "this GNOME Shell".
INSTANTIATE_TEST_SUITE_P(
    States, ExtensionAccessTexts,
    testing::Values(
        AccessCase{"enabledButSilent",
                   {State::enabled, {}, QStringLiteral("48.7")},
                   QStringLiteral("is enabled but does not answer"),
                   QStringLiteral("does not answer yet")},
        AccessCase{"disabled",
                   {State::disabled, {}, QStringLiteral("43.9")},
                   QStringLiteral("which is not enabled"),
                   QStringLiteral("Turn on extensions and “Quillamore” in the Extensions app")},
        AccessCase{
            "outOfDate",
            {State::outOfDate, {}, QStringLiteral("51.0")},
            QStringLiteral("made for another version of GNOME Shell, and GNOME Shell 51.0 does not run it"),
            QStringLiteral("puts the one made for GNOME Shell 51.0 in your extensions folder")},
        AccessCase{"outOfDateUnknownVersion",
                   {State::outOfDate, {}, {}},
                   QStringLiteral("this GNOME Shell does not run it"),
                   QStringLiteral("Then log out and back in")},
        AccessCase{"error",
                   {State::error, QStringLiteral("SyntaxError: unexpected token"), QStringLiteral("48.7")},
                   QStringLiteral("failed to start"),
                   QStringLiteral("could not start the extension: “SyntaxError: unexpected token”")},
        AccessCase{"notInstalled",
                   {State::notInstalled, {}, QStringLiteral("48.7")},
                   QStringLiteral("has not loaded its extension"),
                   QStringLiteral("Log out and back in")},
        AccessCase{
            "notAsked", {}, QStringLiteral("which is not enabled"), QStringLiteral("Extensions app")}));

} // namespace

} // namespace quillamore
