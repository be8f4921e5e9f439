#include "Story.h"

#include "model/ProfileStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace quillamore {

// The user's saved setups in profiles.json are never lost: a damaged file stays exactly as it was while
// the program runs, and a program killed in the middle of saving leaves a whole file behind.

namespace {

using e2e::Hands;
using e2e::Program;
using e2e::Result;

const QString notes = QStringLiteral("Notes");
const QString left = QStringLiteral("Left note");
const QString right = QStringLiteral("Right note");
const QString busName = QStringLiteral("org.quillamore.Quillamore");
const QString busPath = QStringLiteral("/org/quillamore/Quillamore");

// What identifies a file on disk: replacing it by another, even with the same bytes, changes the inode.
struct FileState {
    bool exists = false;
    QByteArray bytes;
    ino_t inode = 0;
    qint64 modifiedNs = 0;
};

FileState stateOf(const QString& path) {
    FileState state;
    struct stat status{};
    QFile file(path);
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !file.open(QIODevice::ReadOnly))
        return state;
    state.exists = true;
    state.bytes = file.readAll();
    state.inode = status.st_ino;
    state.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return state;
}

// What a temporary copy of a save cut short is named: the file's name, a dot and six letters.
bool isTemporaryOf(const QString& name, const QString& fileName) {
    if (name.size() != fileName.size() + 7 || !name.startsWith(fileName + QLatin1Char('.')))
        return false;
    for (const QChar c : name.last(6))
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    return true;
}

// The program removes only copies whose random letters mix both cases: one named with a word in one
// case may be the user's own, so the rare leftover that came out in one case stays.
bool removedAtStart(const QString& name) {
    const QStringView letters = QStringView(name).last(6);
    return std::any_of(letters.begin(), letters.end(), [](QChar c) { return c.isLower(); }) &&
           std::any_of(letters.begin(), letters.end(), [](QChar c) { return c.isUpper(); });
}

qsizetype removable(const QStringList& copies) {
    return std::count_if(copies.begin(), copies.end(), removedAtStart);
}

int occurrences(const std::string& text, const std::string& what) {
    int count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

class StorageStory : public e2e::Story {
protected:
    QString folder() const { return home.filePath(QStringLiteral(".local/share/Quillamore")); }
    QString file() const { return folder() + QStringLiteral("/profiles.json"); }

    // What `quillamore status` says the status is.
    QString status() const {
        const Result result = program.command({QStringLiteral("status")});
        for (const QString& line : result.out.split(QLatin1Char('\n')))
            if (line.startsWith(QStringLiteral("Status: ")))
                return line.mid(8);
        return QStringLiteral("(no answer: %1)").arg(result.out + result.err);
    }
};

// ---- a damaged file

// A file for this desk's setup as the program would write it, with the left window somewhere else.
QByteArray validFile(Hands& hands) {
    Layout layout{Date{1.7e9}, hands.displays(), {}};
    for (const QString& title : {left, right})
        if (auto window = hands.live(notes, title))
            layout.windows.append(*window);
    if (!layout.windows.isEmpty())
        layout.windows.first().frame = Rect{700, 420, 400, 300};
    Profiles profiles;
    profiles.insert(Display::key(layout.displays), Profile{QString(), layout, {}});
    return ProfileStore::encode(profiles);
}

struct Damage {
    const char* name;
    std::function<QByteArray(const QByteArray& valid)> bytes;
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.name;
}

const Damage damages[] = {
    {"cutOffMidway", [](const QByteArray& valid) { return valid.left(valid.size() / 2); }},
    {"binaryGarbage",
     [](const QByteArray&) {
         std::mt19937 random(7);
         QByteArray bytes(4096, '\0');
         for (char& byte : bytes)
             byte = char(random() & 0xff);
         return bytes;
     }},
    {"empty", [](const QByteArray&) { return QByteArray(); }},
    {"anArrayOfTheSetups", [](const QByteArray& valid) { return "[" + valid + "]"; }},
    // the right setup and windows, but one window has no frame: readable JSON the program cannot use
    {"aWindowWithoutItsFrame",
     [](const QByteArray& valid) {
         QJsonObject top = QJsonDocument::fromJson(valid).object();
         const QString key = top.keys().value(0);
         QJsonObject profile = top.value(key).toObject();
         QJsonObject layout = profile.value(QStringLiteral("layout")).toObject();
         QJsonArray windows = layout.value(QStringLiteral("windows")).toArray();
         QJsonObject first = windows.at(0).toObject();
         first.remove(QStringLiteral("frame"));
         windows.replace(0, first);
         layout.insert(QStringLiteral("windows"), windows);
         profile.insert(QStringLiteral("layout"), layout);
         top.insert(key, profile);
         return QJsonDocument(top).toJson(QJsonDocument::Indented);
     }},
};

class DamagedFile : public StorageStory, public testing::WithParamInterface<Damage> {
protected:
    // The file is what it was before the program started, and the program says there is a storage issue.
    void expectUntouched(const char* after) {
        SCOPED_TRACE(after);
        const FileState now = stateOf(file());
        EXPECT_EQ(now.bytes, original.bytes) << "the file's content changed";
        EXPECT_EQ(now.inode, original.inode) << "another file took its place";
        EXPECT_EQ(now.modifiedNs, original.modifiedNs) << "the file was written";
        EXPECT_EQ(status(), QStringLiteral("Storage issue"));
    }

    // Waits while the program runs until its log holds `what` `count` times.
    testing::AssertionResult logged(const std::string& what, int count, int timeoutMs = 20000) {
        if (program.runsUntil([&] { return occurrences(program.stderrText(), what) >= count; }, timeoutMs))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "never logged " << count << "× “" << what << "”; stderr:\n"
                                           << program.stderrText();
    }

    FileState original;
};

TEST_P(DamagedFile, StaysAsItWasWhileTheProgramRunsAndEnds) {
    ASSERT_NO_FATAL_FAILURE(openNotes());
    const QByteArray valid = validFile(*hands);
    ASSERT_FALSE(std::holds_alternative<ProfileStore::Failure>(ProfileStore::decode(valid)));
    const QByteArray damaged = GetParam().bytes(valid);
    ASSERT_TRUE(std::holds_alternative<ProfileStore::Failure>(ProfileStore::decode(damaged)))
        << "not damaged: " << damaged.toStdString();
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile out(file());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(damaged), damaged.size());
    }
    original = stateOf(file());
    ASSERT_TRUE(original.exists);
    ASSERT_TRUE(home.markOpenedBefore());

    // its log marks the end of each wait, which the status (a storage issue throughout) does not show
    ASSERT_TRUE(program.start({QStringLiteral("--verbose")}));
    ASSERT_TRUE(
        program.runsUntil([&] { return program.command({QStringLiteral("status")}).code == 0; }, 20000))
        << program.stderrText();
    expectUntouched("the start");

    ASSERT_TRUE(logged("displays settled", 1));
    expectUntouched("the launch wait");

    ASSERT_TRUE(hands->move(notes, left, Rect{600, 400, 420, 320}));
    // the move makes the next sample scan the desk again (one already under way when the window moved is
    // followed by another), while a sample of an unchanged desk reads nothing
    const int samples = occurrences(program.stderrText(), "sample on ");
    ASSERT_TRUE(logged("sample on ", samples + 1));
    expectUntouched("samples");

    // nothing can be saved, and the command says so rather than that it was done
    const Result saved = program.command({QStringLiteral("save")});
    EXPECT_EQ(saved.code, 1) << saved;
    EXPECT_TRUE(saved.err.startsWith(QStringLiteral("Your saved setups could not be read."))) << saved;
    expectUntouched("save");

    ASSERT_TRUE(desk->unplug(QStringLiteral("DUMMY1")));
    ASSERT_TRUE(logged("displays changed", 1));
    ASSERT_TRUE(desk->plug(QStringLiteral("DUMMY1"), QStringLiteral("1920x1080"),
                           QStringLiteral("--right-of"), QStringLiteral("DUMMY0")));
    ASSERT_TRUE(logged("displays changed", 2));
    ASSERT_TRUE(logged("displays settled", 2));
    expectUntouched("an unplug and replug");

    ASSERT_TRUE(program.isRunning()) << program.stderrText();
    ASSERT_TRUE(program.endsWithTerm());
    const FileState after = stateOf(file());
    EXPECT_EQ(after.bytes, original.bytes) << "the file's content changed at the end";
    EXPECT_EQ(after.inode, original.inode) << "another file took its place at the end";
    EXPECT_EQ(after.modifiedNs, original.modifiedNs) << "the file was written at the end";
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedFile, testing::ValuesIn(damages),
                         [](const testing::TestParamInfo<Damage>& damage) {
                             return std::string(damage.param.name);
                         });

// ---- killed while saving

class KilledWhileSaving : public StorageStory {
protected:
    void TearDown() override {
        StorageStory::TearDown();
        ASSERT_TRUE(desk->startPanel({}));
    }

    // The Status property as the bus has it now, or nothing while nobody answers.
    static QString busStatus() {
        QDBusMessage get = QDBusMessage::createMethodCall(
            busName, busPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << busName << QStringLiteral("Status");
        const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 5000);
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }

    static bool nameIsFree() {
        return !QDBusConnection::sessionBus().interface()->isServiceRegistered(busName).value();
    }

    // The temporary copies beside the file, and whether anything else is there.
    QStringList temporaries(QStringList* others) const {
        QStringList found;
        for (const QString& name : QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                            QDir::NoDotAndDotDot)) {
            if (isTemporaryOf(name, QStringLiteral("profiles.json")))
                found.append(name);
            else if (name != QStringLiteral("profiles.json"))
                others->append(name);
        }
        return found;
    }

    // What ProfileStore makes of these bytes when it loads them as a file; in a folder of its own, so the
    // program's folder keeps its leftovers for the program to clean up.
    static std::variant<Profiles, ProfileStore::NoFile, ProfileStore::Failure>
    loaded(const QByteArray& bytes) {
        QTemporaryDir scratch;
        QFile copy(scratch.filePath(QStringLiteral("profiles.json")));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size())
            return ProfileStore::Failure{QStringLiteral("the copy could not be written")};
        copy.close();
        return ProfileStore(copy.fileName()).load();
    }
};

// Where round i puts the two windows: a new place every round, each on its own monitor.
Rect leftAt(int round) {
    return Rect{100.0 + 15 * round, 120.0 + 5 * round, 400, 300};
}
Rect rightAt(int round) {
    return Rect{1500.0 + 12 * round, 150.0 + 8 * round, 500, 350};
}

TEST_F(KilledWhileSaving, TheFileIsAlwaysOneThatWasWrittenWholeAndNoCopiesPileUp) {
    // a tray takes the program's icon, so no settings window opens at each start
    ASSERT_TRUE(desk->startPanel({false, true}));
    ASSERT_NO_FATAL_FAILURE(openNotes());
    // paused: nothing but the test's saves writes the file, and no restore moves the windows meanwhile
    ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral(".config/Quillamore"))));
    {
        QFile settings(home.filePath(QStringLiteral(".config/Quillamore/Quillamore.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        ASSERT_GT(settings.write("[General]\nhasOpened=true\nautomatic=false\n"), 0);
    }
    const QString setup = hands->setup();
    // What a kill between linking the new copy and renaming it over the file leaves: the next start
    // removes it.
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile copy(folder() + QStringLiteral("/profiles.json.KqTzWb"));
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_GT(copy.write("{\"A|B\":{\"name\":\"\",\"lay"), 0);
    }
    // and the user's own copy, which stays
    const QString backup = folder() + QStringLiteral("/profiles.json.backup");
    {
        QFile copy(backup);
        ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
        ASSERT_GT(copy.write("{}"), 0);
    }

    // the first round ends the program as the session does; each of the others kills it
    constexpr int rounds = 51;
    QElapsedTimer story;
    story.start();
    qint64 saveUs = 0; // how long the last save that was let finish took
    FileState before;
    int unchanged = 0; // kills before the save had answered that left the file before it
    int replaced = 0;  // and those that left the new one
    int leftovers = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // the bus lets the name of the killed program go a moment after it died
        ASSERT_TRUE(desk::Desk::waitUntil(nameIsFree, 10000));
        ASSERT_TRUE(program.start());
        // the file the last kill left is one it reads
        QString status;
        ASSERT_TRUE(program.runsUntil(
            [&] {
                status = busStatus();
                return !status.isEmpty() && status != QStringLiteral("Starting");
            },
            20000))
            << program.stderrText();
        EXPECT_EQ(status, QStringLiteral("Paused"));
        QStringList others;
        const QStringList earlier = temporaries(&others);
        EXPECT_EQ(removable(earlier), 0)
            << "the copies of an earlier kill are still there: " << earlier.join(' ').toStdString();
        EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();

        ASSERT_TRUE(hands->move(notes, left, leftAt(round)));
        ASSERT_TRUE(hands->move(notes, right, rightAt(round)));

        // The kill comes at a moment spread over the save: right after asking, during it, and after its
        // answer; the first round lets it finish, to learn how long a save takes, and so does every
        // twelfth.
        const int phase = (round * 7) % 12;
        QElapsedTimer asked;
        asked.start();
        QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(busName, busPath, busName, QStringLiteral("SaveLayout")));
        if (round == 0 || phase == 11) {
            call.waitForFinished();
            ASSERT_FALSE(call.isError()) << call.error().message().toStdString();
            saveUs = asked.nsecsElapsed() / 1000;
        } else {
            std::this_thread::sleep_for(std::chrono::microseconds(saveUs * phase / 10));
        }
        if (round > 0)
            program.kill();
        else
            ASSERT_TRUE(program.endsWithTerm());

        const FileState after = stateOf(file());
        ASSERT_TRUE(after.exists) << "no file after the first save";
        const auto read = loaded(after.bytes);
        ASSERT_TRUE(std::holds_alternative<Profiles>(read))
            << "a torn file: "
            << (std::holds_alternative<ProfileStore::Failure>(read)
                    ? std::get<ProfileStore::Failure>(read).description.toStdString()
                    : std::string("no file"))
            << "\n"
            << after.bytes.toStdString();
        const bool answered = round == 0 || phase == 11;
        if (!answered && after.bytes == before.bytes) {
            ++unchanged;
        } else {
            // the new content: this round's places, written as the program writes a whole file
            if (!answered)
                ++replaced;
            const Profiles& profiles = std::get<Profiles>(read);
            EXPECT_EQ(ProfileStore::encode(profiles), after.bytes);
            ASSERT_TRUE(profiles.contains(setup)) << after.bytes.toStdString();
            std::map<QString, Rect> frames;
            for (const SavedWindow& window : profiles.value(setup).layout.windows)
                if (window.app == notes)
                    frames[window.title] = window.frame;
            EXPECT_TRUE(e2e::within2(frames[left], leftAt(round))) << e2e::describe(frames[left]);
            EXPECT_TRUE(e2e::within2(frames[right], rightAt(round))) << e2e::describe(frames[right]);
        }
        before = after;

        // a kill interrupts one save at most, so one copy at most is left beside the file
        others.clear();
        const QStringList copies = temporaries(&others);
        EXPECT_LE(removable(copies), 1) << copies.join(' ').toStdString();
        EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();
        leftovers += int(copies.size()) - int(copies.contains(QStringLiteral("profiles.json.backup")));
    }

    // the last kill's copy, if any, goes with the next start
    ASSERT_TRUE(desk::Desk::waitUntil(nameIsFree, 10000));
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.runsUntil([] { return busStatus() == QStringLiteral("Paused"); }, 20000));
    QStringList others;
    const QStringList remaining = temporaries(&others);
    EXPECT_EQ(removable(remaining), 0) << remaining.join(' ').toStdString();
    EXPECT_EQ(stateOf(backup).bytes, QByteArray("{}")) << "the user's own copy went";
    EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();
    ASSERT_TRUE(program.endsWithTerm());

    std::printf(
        "%d kills: %d before the save answered, leaving the file before it %d times and the new one %d "
        "times; %d after it; %d copies left over; a save took %lld ms; the story took %lld s\n",
        rounds - 1, unchanged + replaced, unchanged, replaced, rounds - 1 - unchanged - replaced, leftovers,
        saveUs / 1000, story.elapsed() / 1000);
}

} // namespace

} // namespace quillamore
