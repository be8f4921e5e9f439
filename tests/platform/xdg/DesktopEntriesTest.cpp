/*
 * Checks how a window class is matched to a desktop entry, using small entry files in two
 * temporary application folders. The files are written before the index over both folders is
 * built, and each class in the table is then looked up for its expected name or for no entry at
 * all.
 */
#include "platform/xdg/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillamore {

namespace {

// A failed ASSERT here ends only this helper, not the calling test. The file is flushed and closed
// when `file` goes out of scope, before the index reads it.
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(DesktopEntries, FindsTheEntryOfAWindowClass) {
    QTemporaryDir home;
    QTemporaryDir system;
    const QString homeApps = home.path() + "/applications";
    const QString systemApps = system.path() + "/applications";
    // Two files could answer for "Notes": this one through StartupWMClass, and notes.desktop
    // through its file name with case ignored.
    write(homeApps + "/org.example.Notes.desktop",
          "[Desktop Entry]\nType=Application\nName=My Notes\nName[de]=Notizen\nStartupWMClass=Notes\n");
    write(systemApps + "/notes.desktop", "[Desktop Entry]\nName=Plain Notes\n");
    // The Name of the action group comes first and must not be taken. Blanks around the value go
    // too: "Name = Firefox " yields "Firefox".
    write(systemApps + "/firefox.desktop", "# comment\n[Desktop Action new]\nName=New Window\n[Desktop "
                                           "Entry]\nName = Firefox \nNoDisplay=true\n");
    write(systemApps + "/kde/term.desktop", "[Desktop Entry]\nName=Terminal\n");
    write(systemApps + "/nameless.desktop", "[Desktop Entry]\nExec=x\n");
    write(systemApps + "/broken.desktop", "Name=No group\n");

    const DesktopEntries entries({homeApps, systemApps});
    struct Case {
        const char* windowClass;
        std::optional<QString> name;
    };
    const Case cases[] = {
        {"Notes", QString("My Notes")},  // StartupWMClass beats a file named after the class
        {"firefox", QString("Firefox")}, // file name; NoDisplay does not hide it from the lookup
        {"Firefox", QString("Firefox")}, // case does not matter
        {"term", QString("Terminal")},   // subfolders count
        {"nameless", std::nullopt},      // no Name: passed over
        {"broken", std::nullopt},        // no [Desktop Entry] group
        {"", std::nullopt},
        {"unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        const auto entry = entries.find(c.windowClass);
        EXPECT_EQ(entry ? std::optional<QString>(entry->name) : std::nullopt, c.name);
    }
    EXPECT_EQ(entries.find("Notes")->path, homeApps + "/org.example.Notes.desktop");
}

} // namespace

} // namespace quillamore
