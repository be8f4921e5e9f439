/*
 * Checks how ProfileStore turns setups into JSON and back, and how it treats the file they are
 * kept in. The ProfileStoreFiles tests work in a temporary folder of their own and cover writing,
 * loading, failed saves and left-over copies. The ProfileStoreFormat tests mostly call encode and
 * decode on bytes, without a file of their own. A load answers profiles, NoFile or a Failure with
 * a description, while a write answers an error text or nothing. Several tests compare the bytes
 * on disk before and after, since a failure must not cost the user the old file.
 */
#include "model/ProfileStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillamore {

namespace {

// leftId sorts before rightId, so the pair's key starts with leftId and comes after the key of
// leftId alone. Tests that use first() and last() on the sample map depend on this.
const QString leftId = QStringLiteral("0F0E0D0C-0B0A-4909-8807-060504030201");
const QString rightId = QStringLiteral("A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF");

// The visible area is the frame less a strip of 32 at the top: {0, 0, 1440, 900} gives {0, 32,
// 1440, 868}.
Display display(const QString& id, const QString& name, Rect frame, bool primary) {
    return Display{id, name, frame, Rect{frame.x, frame.y + 32, frame.width, frame.height - 32}, primary};
}

// Application and identifier are the same for each window, and the state is left at its default, a
// plain window. The uuid must be well formed, as fromString answers a null QUuid for anything
// else.
SavedWindow window(const char* uuid, const QString& title, const QString& on, Rect frame) {
    return SavedWindow{QUuid::fromString(QLatin1String(uuid)),
                       QStringLiteral("org.example.Editor"),
                       QStringLiteral("main"),
                       title,
                       on,
                       frame,
                       {}};
}

// Two setups: one display alone, and the same display with a second one left of and above it.
Profiles sampleProfiles() {
    const Display left = display(leftId, QStringLiteral("Built-in"), {0, 0, 1440, 900}, true);
    const Display right =
        display(rightId, QStringLiteral("Écran “Bureau”"), {-1920, -200, 1920, 1080}, false);

    Profile single;
    // A fraction with more digits than a short decimal form would keep, so rounding in the writer
    // would show when the maps are compared.
    single.layout.date = Date{725760000.123456789};
    single.layout.displays = {left};
    // The slash, backslash and quotes in the title have to pass through JSON escaping and come
    // back unchanged.
    single.layout.windows = {window("5c3a9f1e-2b7d-4e08-9a61-0d4f8b2c7e35", QStringLiteral("a/b \\ c \"d\""),
                                    leftId, {10, 20, 300, 400})};

    Profile pair;
    pair.name = QStringLiteral("Schreibtisch 🖥️");
    pair.layout.date = Date{-31536000.5}; // a year before the reference date
    pair.layout.displays = {left, right};
    // One window has negative and fractional coordinates and a title outside ASCII; the other has
    // no title and an empty rectangle. Both are valid and must survive.
    pair.layout.windows = {
        window("11111111-2222-4333-8444-555555555555", QStringLiteral("日本語 — résumé / notes"), rightId,
               {-1900.25, -180, 800, 600}),
        window("11111111-2222-4333-8444-555555555556", QString(), leftId, {0, 0, 0, 0}),
    };
    // The pin copies the pair's layout, so it has to be built after the displays and windows are
    // filled in.
    PinnedLayout pin{QUuid::fromString(QLatin1String("9e8d7c6b-5a49-4837-a625-140312f1e0d0")),
                     QStringLiteral("Writing"), pair.layout};
    // A date of its own, so that mixing up the pin's layout with the setup's would be noticed.
    pin.layout.date = Date{725763600.25};
    // The second pin is empty throughout, with a null id, no name and a default layout. Writing
    // and reading must keep it rather than drop or refuse it.
    pair.pins = {pin, PinnedLayout{QUuid(), QString(), Layout{}}};

    return {{Display::key(single.layout.displays), single}, {Display::key(pair.layout.displays), pair}};
}

// Answers an empty array both for an empty file and for one that can't be opened. Where the
// difference matters, use entry() or check for emptiness first.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces whatever the file held, and counts a short write as a failure.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What is at a path, without opening anything but a regular file: a pipe would block the test.
struct Entry {
    bool exists = false;
    mode_t type = 0;
    QByteArray bytes;
    // Lets a test compare what is at a path before and after a load in one expectation.
    bool operator==(const Entry&) const = default;
};

// Uses lstat, which does not follow links, so a link counts as a link even when its target is
// missing. The bytes of a link are left empty: following the one to /dev/zero would mean reading
// without end.
Entry entry(const QString& path) {
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // Keeps the file type and drops the permission bits, so a change of permissions alone does not
    // make two entries differ.
    const mode_t type = status.st_mode & S_IFMT;
    return Entry{true, type, S_ISREG(status.st_mode) ? readAll(path) : QByteArray()};
}

// GoogleTest finds this function by its name and argument type and uses it when an expectation
// fails. It prints the size rather than the contents.
void PrintTo(const Entry& e, std::ostream* out) {
    *out << (e.exists ? "type " + std::to_string(e.type) + ", " + std::to_string(e.bytes.size()) + " bytes"
                      : std::string("nothing"));
}

// Fixtures are looked for in QUILLAMORE_FIXTURES first, then relative to this source file, so the
// tests also run without the variable.
QString fixture(const QString& name) {
    QString root = qEnvironmentVariable("QUILLAMORE_FIXTURES");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../fixtures");
    return root + QStringLiteral("/profiles/") + name;
}

// For input that is expected to be readable. A failure is recorded with its description, and the
// test goes on with an empty map, so callers check the size or a key before they index into the
// result.
Profiles decoded(const QByteArray& bytes) {
    auto result = ProfileStore::decode(bytes);
    if (auto* failure = std::get_if<ProfileStore::Failure>(&result)) {
        ADD_FAILURE() << "decoding failed: " << failure->description.toStdString();
        return {};
    }
    return std::get<Profiles>(result);
}

// GoogleTest makes a new object for each test, so each one starts with an empty folder, which is
// deleted along with the object.
class ProfileStoreFiles : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
};

TEST_F(ProfileStoreFiles, WriteThenLoadGivesTheSameProfiles) {
    const Profiles profiles = sampleProfiles();
    const ProfileStore store(path(QStringLiteral("profiles.json")));

    // No value means the write succeeded; otherwise the optional holds the error text.
    ASSERT_EQ(store.write(profiles), std::nullopt);
    auto loaded = store.load();
    ASSERT_TRUE(std::holds_alternative<Profiles>(loaded));
    EXPECT_EQ(std::get<Profiles>(loaded), profiles);

    // A second write replaces the whole file and leaves no temporary file beside it.
    Profiles fewer = profiles;
    // A shorter map on purpose: if the new text were laid over the old one, the tail of the longer
    // file would remain and the load would fail.
    fewer.remove(fewer.firstKey());
    ASSERT_EQ(store.write(fewer), std::nullopt);
    EXPECT_EQ(std::get<Profiles>(store.load()), fewer);
    // Hidden files are listed too, so a temporary copy with a leading dot would not go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("profiles.json")});
}

// Having no setups is a valid state of its own. It loads as an empty map, not as NoFile, which
// stands for a first run.
TEST_F(ProfileStoreFiles, EmptyMapIsWrittenAsAnEmptyObject) {
    const ProfileStore store(path(QStringLiteral("profiles.json")));
    ASSERT_EQ(store.write({}), std::nullopt);
    EXPECT_EQ(readAll(store.file()), QByteArray("{}"));
    auto loaded = store.load();
    ASSERT_TRUE(std::holds_alternative<Profiles>(loaded));
    EXPECT_TRUE(std::get<Profiles>(loaded).isEmpty());
}

// NoFile is kept for a path with nothing there, even when its folder is missing too. Anything that
// exists but can't be read is a Failure, so it can't be mistaken for a first run.
TEST_F(ProfileStoreFiles, LoadTellsAFirstRunFromAnUnreadableFile) {
    EXPECT_TRUE(
        std::holds_alternative<ProfileStore::NoFile>(ProfileStore(path(QStringLiteral("none.json"))).load()));
    EXPECT_TRUE(std::holds_alternative<ProfileStore::NoFile>(
        ProfileStore(path(QStringLiteral("missing/folder/profiles.json"))).load()));

    // make() runs inside the loop and in list order, so a case may use what an earlier one
    // created.
    struct Case {
        const char* name;
        std::function<QString()> make; // answers the path to load
        QString says;                  // part of the description
    };
    const QList<Case> cases = {
        {"zero-byte file",
         [&] {
             writeAll(path(QStringLiteral("empty.json")), {});
             return path(QStringLiteral("empty.json"));
         },
         "empty"},
        {"a folder where the file should be",
         [&] {
             QDir(dir.path()).mkdir(QStringLiteral("folder.json"));
             return path(QStringLiteral("folder.json"));
         },
         "folder"},
        {"a link to nothing",
         [&] {
             // The link itself exists although its target does not, so this is a Failure and not
             // NoFile.
             QFile::link(path(QStringLiteral("gone.json")), path(QStringLiteral("link.json")));
             return path(QStringLiteral("link.json"));
         },
         "link.json"},
        {"not JSON",
         [&] {
             writeAll(path(QStringLiteral("text.json")), "windows go here");
             return path(QStringLiteral("text.json"));
         },
         "not valid JSON"},
        // Opening a pipe for reading waits for a writer that never comes.
        {"a named pipe",
         [&] {
             ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.json"))).constData(), 0600);
             return path(QStringLiteral("pipe.json"));
         },
         "not a regular file"},
        {"a link to a named pipe",
         [&] {
             // Points to the pipe made by the case before, which therefore has to come first.
             QFile::link(path(QStringLiteral("pipe.json")), path(QStringLiteral("pipelink.json")));
             return path(QStringLiteral("pipelink.json"));
         },
         "not a regular file"},
        {"a socket",
         [&] {
             const QString file = path(QStringLiteral("socket.json"));
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray native = QFile::encodeName(file);
             // sun_path is a short array of fixed size. The strict comparison leaves room for the
             // closing zero, which the zeroed address supplies. A longer path creates no socket,
             // and the existence check in the loop then fails the test.
             if (size_t(native.size()) < sizeof address.sun_path) {
                 std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
                 // bind creates the entry in the folder, and closing the descriptor does not
                 // remove it, so the socket is still there when the store looks.
                 const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                 ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
                 ::close(fd);
             }
             return file;
         },
         "not a regular file"},
        {"a link to a device",
         [&] {
             // /dev/zero never reaches an end, so the file type has to be checked on the link's
             // target before anything is read.
             QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("device.json")));
             return path(QStringLiteral("device.json"));
         },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = c.make();
        const Entry before = entry(file);
        // Makes sure the case was really set up; otherwise a missing entry would be tested as if
        // it were the odd one.
        ASSERT_TRUE(before.exists);
        auto loaded = ProfileStore(file).load();
        // Has to be fatal, because std::get on the wrong alternative throws.
        ASSERT_TRUE(std::holds_alternative<ProfileStore::Failure>(loaded));
        const QString description = std::get<ProfileStore::Failure>(loaded).description;
        EXPECT_TRUE(description.contains(c.says)) << description.toStdString();
        // A load that fails must leave what it found as it was, in type and in bytes.
        EXPECT_EQ(entry(file), before);
    }
}

// A save killed between linking its temporary copy and renaming it over the file leaves the copy.
TEST_F(ProfileStoreFiles, LoadRemovesOnlyTheCopiesOfCutShortSaves) {
    const ProfileStore store(path(QStringLiteral("profiles.json")));
    ASSERT_EQ(store.write(sampleProfiles()), std::nullopt);
    writeAll(path(QStringLiteral("target.json")), "someone else's");

    enum class Kind { file, folder, link };
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    // A name counts as a left-over when it is the file's name, a dot and six ASCII letters in
    // mixed case, and the entry is a regular file. The cases miss this by one point each or more:
    // length, digits, a letter outside ASCII, a single case, another base name, or a folder or
    // link under a fitting name.
    const QList<Case> cases = {
        {"profiles.json.QTPxMM", Kind::file, true},
        {"profiles.json.KqTzWb", Kind::file, true},
        // a user's copy named with a word in one case is the user's
        {"profiles.json.backup", Kind::file, false},
        {"profiles.json.BEFORE", Kind::file, false},
        {"profiles.json.abcdef", Kind::file, false},
        {"profiles.json.bak", Kind::file, false},
        {"profiles.json.abcde", Kind::file, false},
        {"profiles.json.abcdefg", Kind::file, false},
        {"profiles.json.abc123", Kind::file, false},
        {"profiles.json.abcdéf", Kind::file, false},
        {"profiles.jsonXXXXXX", Kind::file, false},
        {"profiles.json-ABCDEF", Kind::file, false},
        {"Profiles.json.ABCDEF", Kind::file, false},
        {"xprofiles.json.ABCDEF", Kind::file, false},
        {"other.json.ABCDEF", Kind::file, false},
        {"profiles.json.GXGngv", Kind::folder, false},
        {"profiles.json.LinkTo", Kind::link, false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        switch (c.kind) {
        case Kind::file:
            ASSERT_TRUE(writeAll(path(name), "half a save"));
            break;
        case Kind::folder:
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
            break;
        case Kind::link:
            // The link has a fitting name. Neither the link nor the file it leads to may be
            // removed, which the check of target.json below confirms.
            ASSERT_TRUE(QFile::link(path(QStringLiteral("target.json")), path(name)));
            break;
        }
    }

    // The clean-up happens as part of load(), so the entries are looked at only after it.
    auto loaded = store.load();
    ASSERT_TRUE(std::holds_alternative<Profiles>(loaded));
    EXPECT_EQ(std::get<Profiles>(loaded), sampleProfiles());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entry(path(QString::fromUtf8(c.name))).exists, !c.removed);
    }
    EXPECT_EQ(readAll(path(QStringLiteral("target.json"))), QByteArray("someone else's"));

    // The first save of all can be the one cut short.
    const ProfileStore fresh(path(QStringLiteral("fresh/profiles.json")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("fresh")));
    ASSERT_TRUE(writeAll(path(QStringLiteral("fresh/profiles.json.AbCdEf")), "half a save"));
    // Without a profiles.json the answer is still NoFile, yet the left-over copy is gone
    // afterwards.
    EXPECT_TRUE(std::holds_alternative<ProfileStore::NoFile>(fresh.load()));
    EXPECT_EQ(
        QDir(path(QStringLiteral("fresh"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

TEST_F(ProfileStoreFiles, WritingCreatesMissingFoldersOwnerOnly) {
    // Opens the temporary folder to group and others, so that the last check can tell whether
    // writing narrowed a folder that was already there.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::ExeOther);
    // With a mask of 0 the system takes no permission bits away, so the folders end up owner-only
    // just when the store asks for it. The mask belongs to the whole process and is put back
    // before the ASSERT, which could leave the test early.
    const mode_t oldMask = ::umask(0);
    const ProfileStore store(path(QStringLiteral("a/b/Quillamore/profiles.json")));
    const auto error = store.write(sampleProfiles());
    ::umask(oldMask);
    ASSERT_EQ(error, std::nullopt);

    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Each folder level the write had to create is checked, not just the last one.
    for (const char* folder : {"a", "a/b", "a/b/Quillamore"}) {
        SCOPED_TRACE(folder);
        // ReadUser and friends mirror the owner bits for the current user; compare the owner/group/other
        // bits.
        EXPECT_EQ(QFileInfo(path(QLatin1String(folder))).permissions() & ~QFile::Permissions(0x0F00),
                  ownerOnly);
    }
    // A folder that already exists keeps its permissions.
    EXPECT_TRUE(QFileInfo(dir.path()).permissions() & QFile::ReadOther);
    EXPECT_TRUE(std::holds_alternative<Profiles>(store.load()));
}

TEST_F(ProfileStoreFiles, FailedWriteReportsAndLeavesTheFileAlone) {
    writeAll(path(QStringLiteral("blocker")), "a file, not a folder");
    const QString existing = path(QStringLiteral("profiles.json"));
    const QByteArray original = R"({"keep":"these bytes exactly"})";
    writeAll(existing, original);

    Profiles notFinite = sampleProfiles();
    // JSON has no way to write NaN or infinity, so such values must be refused before the old file
    // is touched.
    notFinite.first().layout.windows[0].frame.x = std::numeric_limits<double>::quiet_NaN();
    Profiles infiniteDate = sampleProfiles();
    // last() has to be the pair, since the other setup has no pins to index.
    infiniteDate.last().pins[0].layout.date = Date{std::numeric_limits<double>::infinity()};

    struct Case {
        const char* name;
        QString file;
        Profiles profiles;
    };
    // The cases fail at different stages: creating the folder, encoding the values, and putting
    // the file in its place.
    const QList<Case> cases = {
        {"folder below a regular file", path(QStringLiteral("blocker/profiles.json")), sampleProfiles()},
        {"folder two levels below a regular file", path(QStringLiteral("blocker/deeper/profiles.json")),
         sampleProfiles()},
        {"a position that is not a number", existing, notFinite},
        {"an infinite date", existing, infiniteDate},
        {"the file's place is taken by a folder", dir.path(), sampleProfiles()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = ProfileStore(c.file).write(c.profiles);
        ASSERT_TRUE(error.has_value());
        EXPECT_FALSE(error->isEmpty());
        // Checked after each case, including those that write elsewhere, so a failed save changes
        // neither file.
        EXPECT_EQ(readAll(existing), original);
        EXPECT_EQ(readAll(path(QStringLiteral("blocker"))), QByteArray("a file, not a folder"));
    }
}

// A full disk, as far as the writer can tell: the file-size limit stops the new contents part way. Unlike
// permission bits, it stops root too.
TEST_F(ProfileStoreFiles, WriteThatStopsPartWayKeepsTheOldFileByteForByte) {
    const ProfileStore store(path(QStringLiteral("profiles.json")));
    // The text is deliberately not valid JSON, as the old file has to be kept whatever it holds.
    const QByteArray original = R"({"keep":"these bytes exactly"} and not even valid)";
    writeAll(store.file(), original);
    // A hundred copies of the two sample setups. The number in front of the id keeps the 200 keys
    // apart.
    Profiles big;
    for (int i = 0; i < 100; ++i)
        for (const Profile& profile : sampleProfiles())
            big.insert(QString::number(i) + profile.id(), profile);
    // The encoded text must be well over the limit of 4096 set below, or the write would not be
    // stopped.
    ASSERT_GT(ProfileStore::encode(big).size(), 8192);

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without special rights.
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. When it is ignored, the write that passes the limit
    // fails with an error the store can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only kept here and judged after the limit and the handler are back, since a
    // failing ASSERT would leave both changed for the tests that follow.
    const auto error = store.write(big);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("profiles.json"))) << error->toStdString();
    EXPECT_EQ(readAll(store.file()), original);
    // The half-written copy has to be gone as well, not just the old file kept.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("profiles.json")});
}

// Compares only the path, so neither the user's real file nor its folder is touched.
TEST(ProfileStoreFormat, StandardFileIsInTheGenericDataFolder) {
    EXPECT_EQ(ProfileStore::standard().file(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/Quillamore/profiles.json"));
}

TEST(ProfileStoreFormat, EncodesCompactlyWithCanonicalUuidsAndRectangleArrays) {
    Profile profile;
    profile.layout.date = Date{725760000};
    profile.layout.displays = {
        Display{leftId, QStringLiteral("Écran"), {0, 0, 800, 600}, {0, 0, 800, 570}, true}};
    profile.layout.windows = {
        window("5c3a9f1e-2b7d-4e08-9a61-0d4f8b2c7e35", QStringLiteral("x/y"), leftId, {10, 20, 300, 400})};
    const QByteArray bytes = ProfileStore::encode({{leftId, profile}});

    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    // A whole number of seconds is written without a decimal point or an exponent.
    EXPECT_TRUE(bytes.contains(R"("date":725760000)"));
    // A rectangle is written as two pairs, position then size: {10, 20, 300, 400} becomes
    // [[10,20],[300,400]].
    EXPECT_TRUE(bytes.contains(R"("frame":[[10,20],[300,400]])"));
    EXPECT_TRUE(bytes.contains(R"("frame":[[0,0],[800,600]])"));
    // The id was given in lower case above and is written in upper case.
    EXPECT_TRUE(bytes.contains(R"("id":"5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35")"));
    EXPECT_TRUE(bytes.contains(R"("primary":true)"));
    // The member is written even when there are no pins, although reading does not require it.
    EXPECT_TRUE(bytes.contains(R"("pins":[])"));
    EXPECT_TRUE(bytes.contains(QStringLiteral("\"name\":\"Écran\"").toUtf8())); // unescaped UTF-8
}

TEST(ProfileStoreFormat, ReadsAHandWrittenFile) {
    const QByteArray bytes = readAll(fixture(QStringLiteral("two-setups.json")));
    // readAll answers the same for a missing and an empty file, so this stops the test before a
    // decoding error could hide the cause.
    ASSERT_FALSE(bytes.isEmpty()) << "fixture missing";
    const Profiles profiles = decoded(bytes);
    ASSERT_EQ(profiles.size(), 2);

    const Profile& desk = profiles.value(leftId);
    EXPECT_EQ(desk.name, QStringLiteral("Desk"));
    EXPECT_EQ(desk.layout.date, Date{725760000});
    ASSERT_EQ(desk.layout.displays.size(), 1);
    // The extra parentheses keep the preprocessor from taking the commas inside the braces for
    // separators between macro arguments.
    EXPECT_EQ(
        desk.layout.displays[0],
        (Display{leftId, QStringLiteral("DELL U2720Q"), {0, 0, 2560, 1440}, {0, 32, 2560, 1408}, true}));
    ASSERT_EQ(desk.layout.windows.size(), 1);
    // The file's window compares equal to one with a default state, which means a plain window.
    EXPECT_EQ(desk.layout.windows[0],
              (SavedWindow{QUuid::fromString(QLatin1String("5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35")),
                           QStringLiteral("firefox"),
                           QStringLiteral("browser"),
                           QStringLiteral("Quillamore / résumé — Firefox"),
                           leftId,
                           {-12.5, 40, 1280.25, 900},
                           {}}));
    EXPECT_TRUE(desk.pins.isEmpty());

    // Member names are taken as setup keys as they stand, even when they do not match the displays.
    const Profile& pair = profiles.value(leftId + QLatin1Char('|') + rightId);
    EXPECT_EQ(pair.layout.date, Date{-86400.5});
    ASSERT_EQ(pair.pins.size(), 1);
    EXPECT_EQ(pair.pins[0].name, QStringLiteral("Writing"));
    EXPECT_EQ(pair.pins[0].layout.date, Date{725763600.25});

    // Written back, the lower-case UUID comes out upper case and the unknown members are gone.
    const QByteArray again = ProfileStore::encode(profiles);
    EXPECT_TRUE(again.contains("5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35"));
    EXPECT_FALSE(again.contains("comment"));
    EXPECT_FALSE(again.contains("extra"));
    // Dropping unknown members and changing the case of ids loses nothing the program uses: the
    // second reading equals the first.
    EXPECT_EQ(decoded(again), profiles);
}

// The three spellings, left out, null and an empty array, all read as no pins and are all written
// back as an empty array.
TEST(ProfileStoreFormat, MissingOrNullPinsMeanNoPins) {
    const QByteArray layout = R"({"date":0,"displays":[],"windows":[]})";
    for (const QByteArray& pins :
         {QByteArray(), QByteArray(R"(,"pins":null)"), QByteArray(R"(,"pins":[])")}) {
        SCOPED_TRACE(pins.toStdString());
        // Each variant brings its own leading comma, so the empty one still leaves valid JSON
        // after the layout.
        const Profiles profiles = decoded(R"({"K":{"name":"","layout":)" + layout + pins + "}}");
        ASSERT_TRUE(profiles.contains(QStringLiteral("K")));
        EXPECT_TRUE(profiles.value(QStringLiteral("K")).pins.isEmpty());
        EXPECT_TRUE(ProfileStore::encode(profiles).contains(R"("pins":[])"));
    }
}

TEST(ProfileStoreFormat, DatesAndCoordinatesSurviveBitForBit) {
    // The values cover a fraction without an exact binary form, a very small number, negative
    // numbers, and the largest finite double. 9007199254740993 is 2^53 + 1, which a double can't
    // hold, so the value tested is already 9007199254740992.
    for (double value :
         {-0.1, 1e-300, -978307200.0, 725760000.000001, 9007199254740993.0, 1.7976931348623157e308}) {
        SCOPED_TRACE(value);
        Profile profile;
        profile.layout.date = Date{value};
        // The same value also goes through the coordinates, once negated, so the rectangle members
        // are held to the same precision as the date.
        profile.layout.displays = {Display{leftId, QString(), {value, -value, value, value}, {}, false}};
        const Profiles back = decoded(ProfileStore::encode({{leftId, profile}}));
        EXPECT_EQ(back.value(leftId), profile);
    }
}

// Every one of these makes the whole file unreadable. Each case edits the text of one valid file.
TEST(ProfileStoreFormat, RejectsDamagedFiles) {
    // Holds one of everything: a display, a window and a pin with a layout of its own. Each case
    // can thus damage one spot and leave the rest whole.
    const QByteArray valid =
        R"({"K":{"name":"n","layout":{"date":1,"displays":[{"id":"D","name":"d","frame":[[0,0],[800,600]],)"
        R"("visible":[[0,30],[800,570]],"primary":true}],"windows":[{"id":"5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35",)"
        R"("app":"a","identifier":"i","title":"t","display":"D","frame":[[-5,6],[7,8]]}]},)"
        R"("pins":[{"id":"9E8D7C6B-5A49-4837-A625-140312F1E0D0","name":"p","layout":{"date":2,"displays":[],)"
        R"("windows":[]}}]}})";
    // The unedited text must decode, or the failures below would prove nothing about the edits.
    ASSERT_EQ(decoded(valid).size(), 1);

    struct Case {
        const char* name;
        QByteArray from;  // replaced in the valid text...
        QByteArray to;    // ...by this
        const char* said; // a part of the description that says where
    };
    // Places in a description count from 1, so the first display is "displays › 1". Text that does
    // not parse is reported as JSON, while text that parses but has the wrong shape is reported by
    // member or place. Two cases sit at the parser's limits: 1e400 is beyond the largest double,
    // about 1.8e308, and 200000 nested arrays must come back as a failure like any other.
    const QList<Case> cases = {
        {"no layout", R"("layout":{"date":1,)", R"("other":{"date":1,)", "“layout”"},
        {"no name", R"("name":"n",)", "", "“name”"},
        {"no visible", R"("visible":[[0,30],[800,570]],)", "",
         "“visible” is missing at “K” › layout › displays › 1"},
        {"no date", R"("date":1,)", "", "“date”"},
        {"no windows in a pin", R"("displays":[],"windows":[])", R"("displays":[])", "pins › 1 › layout"},
        {"no window title", R"("title":"t",)", "", "windows › 1"},
        {"name as a number", R"("name":"n")", R"("name":5)", "“K” › name"},
        {"date as text", R"("date":1)", R"("date":"1")", "layout › date"},
        {"date null", R"("date":1)", R"("date":null)", "layout › date"},
        {"primary as a number", R"("primary":true)", R"("primary":1)", "displays › 1 › primary"},
        {"primary as text", R"("primary":true)", R"("primary":"true")", "primary"},
        {"displays as an object", R"("displays":[],)", R"("displays":{},)", "pins › 1 › layout › displays"},
        {"pins as text", valid.mid(valid.indexOf(R"("pins":)")), R"("pins":"none"}})", "“K” › pins"},
        {"profile as an array", R"("K":{"name":"n",)", R"("K":[],"L":{"name":"n",)",
         "\xE2\x80\x9CK\xE2\x80\x9D"},
        {"window as a string", R"("windows":[{"id")", R"("windows":["x",{"id")", "windows › 1"},
        {"three-number rectangle part", "[[-5,6],[7,8]]", "[[-5,6,1],[7,8]]", "windows › 1 › frame"},
        {"one-number rectangle part", "[[-5,6],[7,8]]", "[[-5],[7,8]]", "frame"},
        {"three-part rectangle", "[[-5,6],[7,8]]", "[[-5,6],[7,8],[9,10]]", "frame"},
        {"flat rectangle", "[[-5,6],[7,8]]", "[-5,6,7,8]", "frame"},
        {"text in a rectangle", "[[-5,6],[7,8]]", R"([[-5,"6"],[7,8]])", "frame"},
        {"null in a rectangle", "[[-5,6],[7,8]]", "[[-5,6],[7,null]]", "frame"},
        {"rectangle as an object", "[[-5,6],[7,8]]", R"({"x":-5,"y":6,"w":7,"h":8})", "frame"},
        {"window id not a UUID", "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35", "not-a-uuid", "windows › 1 › id"},
        {"window id braced", "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35", "{5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35}",
         "id"},
        {"window id without dashes", "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35",
         "5C3A9F1E2B7D4E089A610D4F8B2C7E35", "id"},
        {"window id with a space", "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35",
         " 5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35", "id"},
        {"window id with a stray letter", "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35",
         "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E3G", "id"},
        {"window id empty", "5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35", "", "id"},
        {"window id a number", R"("5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35")", "7", "id"},
        {"pin id not a UUID", "9E8D7C6B-5A49-4837-A625-140312F1E0D0", "9E8D7C6B-5A49-4837-A625",
         "pins › 1 › id"},
        {"number beyond a double", R"("date":1)", R"("date":1e400)", "JSON"},
        {"top level an array", valid, "[" + valid + "]", "object"},
        {"top level null", valid, "null", "JSON"},
        {"top level a string", valid, R"("profiles")", "JSON"},
        {"empty file", valid, "", "empty"},
        {"only white space", valid, " \n\t ", "JSON"},
        {"cut short", valid, valid.left(valid.size() / 2), "JSON"},
        {"garbage after the object", valid, valid + "x", "JSON"},
        {"two objects", valid, valid + valid, "JSON"},
        {"not UTF-8", R"("title":"t")", "\"title\":\"\xFF\xFE\"", "JSON"},
        {"lone surrogate in a title", R"("title":"t")", R"("title":"\ud800")", "title"},
        {"NaN literal", R"("date":1)", R"("date":NaN)", "JSON"},
        {"deeply nested", valid, QByteArray(200000, '[') + QByteArray(200000, ']'), "JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An edit that no longer matches the valid text would change nothing, so the case stops
        // here instead of testing the wrong thing.
        ASSERT_TRUE(valid.contains(c.from));
        QByteArray bytes = valid;
        // replace() changes every occurrence, so a new case needs a text found only at the spot it
        // means. Cases whose first text is all of the valid file swap the whole contents.
        bytes.replace(c.from, c.to);
        auto result = ProfileStore::decode(bytes);
        ASSERT_TRUE(std::holds_alternative<ProfileStore::Failure>(result));
        const QString description = std::get<ProfileStore::Failure>(result).description;
        EXPECT_TRUE(description.contains(QString::fromUtf8(c.said))) << description.toStdString();
    }
}

// A window's state: optional members after its frame. A file written before states were kept has none,
// and its windows are plain ones.
TEST(ProfileStoreFormat, WindowStatesAreOptionalMembers) {
    // The text is cut right after the window's frame, so each case's members, with their leading
    // comma, land inside the window object.
    const QByteArray before =
        R"({"K":{"name":"","layout":{"date":1,"displays":[],"windows":[{"id":"5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35",)"
        R"("app":"a","identifier":"","title":"","display":"D","frame":[[1,2],[3,4]])";
    const QByteArray after = R"(}]},"pins":[]}})";
    // Answers no value when the text does not decode, so unreadable cases and states can be
    // compared in the same expectation.
    const auto stateOf = [&](const QByteArray& members) -> std::optional<WindowState> {
        const auto result = ProfileStore::decode(before + members + after);
        if (!std::holds_alternative<Profiles>(result))
            return std::nullopt;
        return std::get<Profiles>(result).value(QStringLiteral("K")).layout.windows.value(0).state;
    };
    struct Case {
        const char* name;
        QByteArray members;
        std::optional<WindowState> state; // none: the file is unreadable
    };
    // Workspaces count from 0, so workspace 3 is stored as 2, and the accepted range is 0 to 1023.
    // When a window is on every workspace, a number beside it is dropped. Flags must be real
    // booleans: null, a number or text makes the file unreadable instead of counting as false.
    const QList<Case> cases = {
        {"none", "", WindowState{}},
        {"maximized", R"(,"maximized":"both")",
         WindowState{.maximizedVertically = true, .maximizedHorizontally = true}},
        {"maximized vertically", R"(,"maximized":"vertical")", WindowState{.maximizedVertically = true}},
        {"maximized horizontally", R"(,"maximized":"horizontal")",
         WindowState{.maximizedHorizontally = true}},
        {"full-screen", R"(,"fullScreen":true)", WindowState{.fullScreen = true}},
        {"minimized on workspace 3", R"(,"minimized":true,"workspace":2)",
         WindowState{.minimized = true, .workspace = 2}},
        {"false flags", R"(,"fullScreen":false,"minimized":false,"allWorkspaces":false)", WindowState{}},
        {"on every workspace", R"(,"allWorkspaces":true)", WindowState{.sticky = true}},
        {"every workspace wins over a number", R"(,"allWorkspaces":true,"workspace":4)",
         WindowState{.sticky = true}},
        {"the last workspace", R"(,"workspace":1023)", WindowState{.workspace = 1023}},
        {"maximized some other way", R"(,"maximized":"diagonal")", std::nullopt},
        {"maximized as a flag", R"(,"maximized":true)", std::nullopt},
        {"full-screen as text", R"(,"fullScreen":"yes")", std::nullopt},
        {"minimized as a number", R"(,"minimized":1)", std::nullopt},
        {"every workspace null", R"(,"allWorkspaces":null)", std::nullopt},
        {"workspace as text", R"(,"workspace":"2")", std::nullopt},
        {"negative workspace", R"(,"workspace":-1)", std::nullopt},
        {"workspace with a fraction", R"(,"workspace":1.5)", std::nullopt},
        {"workspace out of range", R"(,"workspace":1024)", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WindowState> state = stateOf(c.members);
        EXPECT_EQ(state, c.state);
        // An unreadable case has no state to write back.
        if (!state)
            continue;
        // written back as it was read, and a plain window without a single state member
        Profile profile;
        // Encoding starts from a new profile, so the members found in the output come from the
        // state alone and not from the text read before.
        profile.layout.windows = {window("5c3a9f1e-2b7d-4e08-9a61-0d4f8b2c7e35", {}, leftId, {1, 2, 3, 4})};
        profile.layout.windows[0].state = *state;
        const QByteArray bytes = ProfileStore::encode({{leftId, profile}});
        EXPECT_EQ(decoded(bytes).value(leftId).layout.windows.value(0).state, *state);
        // Flags given as false read as a plain window too, so they disappear when written. The
        // names searched for occur nowhere else in this profile's text.
        if (*state == WindowState{}) {
            for (const char* member : {"maximized", "fullScreen", "minimized", "allWorkspaces", "workspace"})
                EXPECT_FALSE(bytes.contains(member)) << member;
        }
    }
}

// Unusual input that is nevertheless valid: an empty setup key, empty strings, escaped control
// characters, a surrogate pair, a negative zero, and an unknown member with nested arrays, which
// is skipped.
TEST(ProfileStoreFormat, AcceptsCanonicalUuidsInEitherCaseAndOddStrings) {
    const QByteArray bytes =
        R"({"":{"name":"\u0000\ud83d\ude00\/","layout":{"date":-0,"displays":[],"windows":[{"id":)"
        R"("5c3a9f1e-2b7d-4E08-9a61-0d4f8b2c7e35","app":"","identifier":"","title":"\u2028\n\"","display":"",)"
        R"("frame":[[0,0],[0,0]]}]},"unknown":{"deep":[[[[]]]]}}})";
    const Profiles profiles = decoded(bytes);
    ASSERT_TRUE(profiles.contains(QString()));
    const Profile profile = profiles.value(QString());
    // The name is U+0000, then the emoji joined from its two surrogate escapes, then a slash
    // written as \/. The zero character must not end the string early. Half of such a pair on its
    // own is refused, as the damaged files show.
    EXPECT_EQ(profile.name, QString(QChar(0)) + QStringLiteral("😀/"));
    ASSERT_EQ(profile.layout.windows.size(), 1);
    EXPECT_EQ(profile.layout.windows[0].id,
              QUuid::fromString(QLatin1String("5C3A9F1E-2B7D-4E08-9A61-0D4F8B2C7E35")));
    // The odd strings must survive the writer's own escaping as well, not only the reading.
    EXPECT_EQ(decoded(ProfileStore::encode(profiles)), profiles);
}

} // namespace

} // namespace quillamore
