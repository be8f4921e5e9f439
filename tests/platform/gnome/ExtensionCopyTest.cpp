/*
 * Checks where GNOME Shell's extension is looked for and when it is copied into the user's
 * extensions folder, on trees built in temporary folders. The parameterized suite lays out one
 * installation, lets each case alter it, and compares the answer and the user's folder before and
 * after. Two more tests cover an installation that comes in two forms: choosing the form by the
 * shell's version, and replacing a copy of the other form without touching a folder the user has
 * changed.
 */
#include "platform/gnome/ExtensionCopy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quillamore::gnome {

namespace {

// Makes the parent folders first and does not look at that result: if they are missing, opening
// the file fails and gives false. An existing file is overwritten, and a short write counts as a
// failure.
bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// No value means the file could not be opened, which is not the same as an empty file. The checks
// that nothing was changed rely on this: a file absent before and after compares as equal.
std::optional<QByteArray> read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// An installation under `prefix`/share, the binary in `prefix`/bin, and a user data folder beside it.
struct Layout {
    // Deleted with its contents when the layout goes out of scope, so each case starts from an
    // empty tree.
    QTemporaryDir dir;
    QString prefix() const { return dir.filePath(QStringLiteral("opt")); }
    // The code under test derives this folder from the binary's folder. The tests write the
    // installed files wherever it points, and the first case then needs it to lie under the
    // prefix's share folder to be found.
    QString installed() const { return installedExtension(prefix() + QStringLiteral("/bin")); }
    QString userData() const { return dir.filePath(QStringLiteral("home/.local/share")); }
    QString userFolder() const { return userData() + QStringLiteral("/gnome-shell/extensions"); }
    // The one entry a copy may add to the user's folder; its name is the extension's uuid.
    QString copy() const { return userFolder() + QLatin1Char('/') + extensionUuid; }
};

struct Case {
    const char* name;
    // the system data folders GNOME Shell reads, given the layout
    std::function<QStringList(const Layout&)> systemData;
    // Alters the finished layout before the code under test runs. It may be empty, so the test
    // checks it before the call.
    std::function<void(const Layout&)> prepare;
    ExtensionCopy expected;
};

// googletest finds this overload by the argument's type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class CopyForShell : public testing::TestWithParam<Case> {};

TEST_P(CopyForShell, CopiesOnlyWhatTheShellWouldNotFind) {
    const Case& c = GetParam();
    Layout layout;
    ASSERT_TRUE(layout.dir.isValid());
    ASSERT_TRUE(write(layout.installed() + QStringLiteral("/metadata.json"), "{\"uuid\": \"x\"}"));
    ASSERT_TRUE(write(layout.installed() + QStringLiteral("/extension.js"), "export default class {}"));
    // a link in the installed folder is not the installation's own file
    ASSERT_TRUE(QFile::link(layout.dir.filePath(QStringLiteral("elsewhere.js")),
                            layout.installed() + QStringLiteral("/linked.js")));
    // Written after the link that points to it, so the link leads to a real file by the time of
    // the copy. Its absence from the copy then shows that links are skipped, not that the target
    // was missing.
    ASSERT_TRUE(write(layout.dir.filePath(QStringLiteral("elsewhere.js")), "not ours"));
    if (c.prepare)
        c.prepare(layout);
    // Taken after the case has made its changes, so what the case itself put there belongs to the
    // state that must be kept.
    const QStringList before = QDir(layout.userFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const std::optional<QByteArray> ownBefore = read(layout.copy() + QStringLiteral("/metadata.json"));

    const QStringList searched = extensionFolders(layout.userData(), c.systemData(layout));
    // The user's own folder must head the search. value(0) gives an empty string for an empty
    // list, so that fails here too instead of reading past the end.
    ASSERT_EQ(searched.value(0), layout.userFolder());
    EXPECT_EQ(copyExtensionForShell(layout.installed(), searched, layout.userFolder()), c.expected);

    if (c.expected == ExtensionCopy::copied) {
        EXPECT_EQ(read(layout.copy() + QStringLiteral("/metadata.json")), "{\"uuid\": \"x\"}");
        EXPECT_EQ(read(layout.copy() + QStringLiteral("/extension.js")), "export default class {}");
        EXPECT_FALSE(QFileInfo::exists(layout.copy() + QStringLiteral("/linked.js")));
        EXPECT_EQ(QDir(layout.userFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{extensionUuid})
            << "something besides the copy was left";
    } else {
        // An answer other than copied must leave the user's folder alone. The listing catches new
        // entries, and the metadata catches a user's own copy that was overwritten under the same
        // name.
        EXPECT_EQ(QDir(layout.userFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        EXPECT_EQ(read(layout.copy() + QStringLiteral("/metadata.json")), ownBefore);
    }
}

// Neither folder lies in the temporary tree, so a case that searches these alone does not reach
// its installation under opt.
const QStringList standardSystem = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};

INSTANTIATE_TEST_SUITE_P(
    Installations, CopyForShell,
    testing::Values(
        Case{"installedWhereTheShellLooks",
             [](const Layout& l) {
                 return standardSystem + QStringList{l.prefix() + QStringLiteral("/share")};
             },
             {},
             ExtensionCopy::found},
        Case{"installedThroughALinkTheShellFollows",
             [](const Layout& l) {
                 // The folder searched differs as text from the installed one and leads to it only
                 // through this link. The extension must still count as found, with no copy made.
                 QFile::link(l.prefix() + QStringLiteral("/share"),
                             l.dir.filePath(QStringLiteral("linked-share")));
                 return QStringList{l.dir.filePath(QStringLiteral("linked-share"))};
             },
             {},
             ExtensionCopy::found},
        Case{"installedElsewhere", [](const Layout&) { return standardSystem; }, {}, ExtensionCopy::copied},
        // the user's own copy, or one of an earlier run, stays as it is
        Case{"theUserHasOneAlready", [](const Layout&) { return standardSystem; },
             [](const Layout& l) { write(l.copy() + QStringLiteral("/metadata.json"), "{\"mine\": true}"); },
             ExtensionCopy::found},
        Case{"noInstalledExtension", [](const Layout&) { return standardSystem; },
             [](const Layout& l) { QFile::remove(l.installed() + QStringLiteral("/metadata.json")); },
             ExtensionCopy::missing},
        // a file where the user's extensions folder should be: nothing can be written there
        Case{"theUserFolderCannotBeMade", [](const Layout&) { return standardSystem; },
             [](const Layout& l) { write(l.userData() + QStringLiteral("/gnome-shell"), "a file"); },
             ExtensionCopy::failed}),
    [](const testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// The installation's two forms, as the install lays them out: the one for the running GNOME Shell is the
// one whose metadata lists its major version, as GNOME Shell judges it.
TEST(ExtensionForms, TheFormForAShellIsTheOneThatListsItsVersion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("opt/bin"));
    const QString forms = installedForms(bin);
    // The path follows from the binary's folder alone: opt/bin leads to
    // opt/share/quillamore/gnome-shell, although nothing exists there yet.
    EXPECT_EQ(forms, dir.filePath(QStringLiteral("opt/share/quillamore/gnome-shell")));
    // Below each form's name comes one more folder, named by the uuid. formForShell must return
    // that inner folder, not the form's.
    const auto form = [&](const char* name) {
        return forms + u'/' + QLatin1String(name) + u'/' + extensionUuid;
    };
    ASSERT_TRUE(
        write(form("legacy") + QStringLiteral("/metadata.json"), R"({"shell-version": ["43", "44"]})"));
    ASSERT_TRUE(write(form("modules") + QStringLiteral("/metadata.json"),
                      R"({"shell-version": ["45", "46", "47", "48", "49", "50", "51"]})"));
    // a form without metadata is none
    ASSERT_TRUE(QDir().mkpath(form("broken")));
    // The major number decides: 43.9 and 44 are on the legacy list, 48.7 on the other. 52 is on
    // neither. 4.8 has the major 4, which must not pass for the start of 43 or for 48. Where
    // nothing fits, or the text holds no number, the answer is an empty string.
    const struct {
        const char* version;
        QString form;
    } cases[] = {
        {"43.9", form("legacy")},
        {"44", form("legacy")},
        {"45.0", form("modules")},
        {"48.7", form("modules")},
        {"51.0", form("modules")},
        {"52.1", {}},
        {"4.8", {}},
        {"", {}},
        {"GNOME", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(formForShell(forms, QString::fromLatin1(c.version)), c.form);
    }
}

// After an upgrade of GNOME Shell: the form made for it goes into the user's folder, in place of a copy of
// the other form made before, never of a folder the user changed or made.
TEST(ExtensionForms, AnOutOfDateCopyGivesWayToTheFormForTheShell) {
    const QString meta = QStringLiteral("metadata.json");
    const QString js = QStringLiteral("extension.js");
    // A copy gives way only if its files match another form's exactly. One changed text or one
    // additional file makes the folder the user's own, and the answer is then found, with the old
    // extension.js still in place.
    const struct {
        const char* name;
        QList<std::pair<QString, QByteArray>> there; // the user's folder before: file names and contents
        ExtensionCopy expected;
        QByteArray extension; // the extension.js there after
    } cases[] = {
        {"nothing there", {}, ExtensionCopy::copied, "modules"},
        {"a copy of the other form",
         {{meta, "legacy metadata"}, {js, "legacy"}},
         ExtensionCopy::copied,
         "modules"},
        {"a copy of the form itself",
         {{meta, "modules metadata"}, {js, "modules"}},
         ExtensionCopy::found,
         "modules"},
        {"a copy of the other form the user changed",
         {{meta, "legacy metadata"}, {js, "legacy, changed"}},
         ExtensionCopy::found,
         "legacy, changed"},
        {"a copy of the other form with a file of the user's",
         {{meta, "legacy metadata"}, {js, "legacy"}, {QStringLiteral("notes.txt"), "mine"}},
         ExtensionCopy::found,
         "legacy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString forms = dir.filePath(QStringLiteral("share/quillamore/gnome-shell"));
        // The contents name their form, "legacy" and "legacy metadata" for instance, so the text
        // read back later tells which form a file came from.
        for (const char* form : {"legacy", "modules"}) {
            const QString folder = forms + u'/' + QLatin1String(form) + u'/' + extensionUuid;
            ASSERT_TRUE(write(folder + QStringLiteral("/metadata.json"), QByteArray(form) + " metadata"));
            ASSERT_TRUE(write(folder + QStringLiteral("/extension.js"), form));
        }
        const QString userFolder = dir.filePath(QStringLiteral("home/gnome-shell/extensions"));
        const QString copy = userFolder + u'/' + extensionUuid;
        // With an empty list nothing is written, and the copy's folder does not exist when the
        // call is made.
        for (const auto& [name, content] : c.there)
            write(copy + u'/' + name, content);
        EXPECT_EQ(copyFormForShell(forms + QStringLiteral("/modules/") + extensionUuid, forms, userFolder),
                  c.expected);
        // Checked besides the answer: a replaced copy must read "modules" and a kept one its old
        // text, so an answer without the deed does not pass.
        EXPECT_EQ(read(copy + QStringLiteral("/extension.js")), c.extension);
        EXPECT_EQ(QDir(userFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{extensionUuid})
            << "something besides the copy was left";
    }
}

} // namespace

} // namespace quillamore::gnome
