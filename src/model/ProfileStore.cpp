#include "model/ProfileStore.h"

#include "model/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillamore {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(ProfileStore)
};

// Far beyond any real file (a few layouts per setup); a bigger one is damaged, and reading it whole
// would only exhaust memory.
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

QString quoted(const QString& text) {
    return QStringLiteral("“") + text + QStringLiteral("”");
}

// Where in the file a value sits, for error descriptions: “A|B” › layout › displays › 2 › visible.
class Path {
public:
    Path() = default;
    Path member(const QString& name) const { return child(name); }
    Path item(qsizetype index) const { return child(QString::number(index + 1)); }
    QString text() const { return m_text; }

private:
    Path child(const QString& part) const {
        Path next;
        next.m_text = m_text.isEmpty() ? part : m_text + QStringLiteral(" › ") + part;
        return next;
    }
    QString m_text;
};

// Decoding stops at the first problem; its description is the whole answer.
struct DecodeError {
    QString description;
};

[[noreturn]] void fail(const Path& at, const QString& problem) {
    throw DecodeError{Text::tr("The value at %1 %2.").arg(at.text(), problem)};
}

// Lone surrogates cannot be written back as UTF-8, so a text holding one would change on the next
// write; such a file is damaged.
void checkText(const QString& text, const Path& at) {
    if (!text.isValidUtf16())
        fail(at, Text::tr("is not valid Unicode text"));
}

QJsonValue required(const QJsonObject& object, const QString& name, const Path& at) {
    const QJsonValue value = object.value(name);
    if (value.isUndefined())
        throw DecodeError{Text::tr("The member %1 is missing at %2.").arg(quoted(name), at.text())};
    return value;
}

QString string(const QJsonObject& object, const QString& name, const Path& at) {
    const QJsonValue value = required(object, name, at);
    if (!value.isString())
        fail(at.member(name), Text::tr("is not a string"));
    QString text = value.toString();
    checkText(text, at.member(name));
    return text;
}

double number(const QJsonValue& value, const Path& at) {
    if (!value.isDouble())
        fail(at, Text::tr("is not a number"));
    const double result = value.toDouble();
    // JSON has no infinities, but a huge literal such as 1e400 overflows while parsing.
    if (!std::isfinite(result))
        fail(at, Text::tr("is too large a number"));
    return result;
}

bool boolean(const QJsonObject& object, const QString& name, const Path& at) {
    const QJsonValue value = required(object, name, at);
    if (!value.isBool())
        fail(at.member(name), Text::tr("is not true or false"));
    return value.toBool();
}

QJsonArray array(const QJsonObject& object, const QString& name, const Path& at) {
    const QJsonValue value = required(object, name, at);
    if (!value.isArray())
        fail(at.member(name), Text::tr("is not an array"));
    return value.toArray();
}

QJsonObject object(const QJsonValue& value, const Path& at) {
    if (!value.isObject())
        fail(at, Text::tr("is not an object"));
    return value.toObject();
}

Rect rect(const QJsonObject& owner, const QString& name, const Path& parent) {
    const Path at = parent.member(name);
    const QJsonValue value = required(owner, name, parent);
    const auto malformed = [&] { fail(at, Text::tr("is not a rectangle [[x, y], [width, height]]")); };
    if (!value.isArray())
        malformed();
    const QJsonArray pair = value.toArray();
    if (pair.size() != 2 || !pair[0].isArray() || !pair[1].isArray())
        malformed();
    const QJsonArray origin = pair[0].toArray();
    const QJsonArray size = pair[1].toArray();
    if (origin.size() != 2 || size.size() != 2)
        malformed();
    for (const QJsonArray& numbers : {origin, size})
        for (const QJsonValue& n : numbers)
            if (!n.isDouble())
                malformed();
    return Rect{number(origin[0], at), number(origin[1], at), number(size[0], at), number(size[1], at)};
}

bool isHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Only the canonical 36-character form (either letter case): QUuid alone would also take braces.
QUuid uuid(const QJsonObject& owner, const QString& name, const Path& parent) {
    const QString text = string(owner, name, parent);
    bool canonical = text.size() == 36;
    for (qsizetype i = 0; canonical && i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        canonical = dash ? text[i] == u'-' : isHexDigit(text[i]);
    }
    const QUuid id = canonical ? QUuid::fromString(text) : QUuid();
    if (!canonical || (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000")))
        fail(parent.member(name), Text::tr("is not a UUID"));
    return id;
}

Display display(const QJsonValue& value, const Path& at) {
    const QJsonObject o = object(value, at);
    Display d;
    d.id = string(o, QStringLiteral("id"), at);
    d.name = string(o, QStringLiteral("name"), at);
    d.frame = rect(o, QStringLiteral("frame"), at);
    d.visible = rect(o, QStringLiteral("visible"), at);
    d.primary = boolean(o, QStringLiteral("primary"), at);
    return d;
}

// Far more workspaces than any desk has; a bigger number is damage.
constexpr double maximumWorkspace = 1023;

// A saved window's state: optional members, absent for a plain window and in files written before
// states were kept.
WindowState windowState(const QJsonObject& o, const Path& at) {
    WindowState state;
    const auto flag = [&](const QString& name) {
        const QJsonValue value = o.value(name);
        if (value.isUndefined())
            return false;
        if (!value.isBool())
            fail(at.member(name), Text::tr("is not true or false"));
        return value.toBool();
    };
    const QString maximizedName = QStringLiteral("maximized");
    if (const QJsonValue maximized = o.value(maximizedName); !maximized.isUndefined()) {
        const QString text = maximized.isString() ? maximized.toString() : QString();
        state.maximizedVertically = text == u"both" || text == u"vertical";
        state.maximizedHorizontally = text == u"both" || text == u"horizontal";
        if (!state.maximized())
            fail(at.member(maximizedName), Text::tr("is not “both”, “vertical” or “horizontal”"));
    }
    state.fullScreen = flag(QStringLiteral("fullScreen"));
    state.minimized = flag(QStringLiteral("minimized"));
    state.sticky = flag(QStringLiteral("allWorkspaces"));
    const QString workspaceName = QStringLiteral("workspace");
    if (const QJsonValue workspace = o.value(workspaceName); !workspace.isUndefined()) {
        const double n = number(workspace, at.member(workspaceName));
        if (n < 0 || n > maximumWorkspace || n != std::floor(n))
            fail(at.member(workspaceName), Text::tr("is not a workspace number from 0 to 1023"));
        // on every workspace, a number says nothing more
        if (!state.sticky)
            state.workspace = int(n);
    }
    return state;
}

void addState(QJsonObject& o, const WindowState& state) {
    if (state.maximized())
        o.insert(QStringLiteral("maximized"), !state.maximizedHorizontally ? QStringLiteral("vertical")
                                              : !state.maximizedVertically ? QStringLiteral("horizontal")
                                                                           : QStringLiteral("both"));
    if (state.fullScreen)
        o.insert(QStringLiteral("fullScreen"), true);
    if (state.minimized)
        o.insert(QStringLiteral("minimized"), true);
    if (state.sticky)
        o.insert(QStringLiteral("allWorkspaces"), true);
    else if (state.workspace && *state.workspace >= 0 && *state.workspace <= maximumWorkspace)
        o.insert(QStringLiteral("workspace"), *state.workspace);
}

SavedWindow window(const QJsonValue& value, const Path& at) {
    const QJsonObject o = object(value, at);
    SavedWindow w;
    w.id = uuid(o, QStringLiteral("id"), at);
    w.app = string(o, QStringLiteral("app"), at);
    w.identifier = string(o, QStringLiteral("identifier"), at);
    w.title = string(o, QStringLiteral("title"), at);
    w.display = string(o, QStringLiteral("display"), at);
    w.frame = rect(o, QStringLiteral("frame"), at);
    w.state = windowState(o, at);
    return w;
}

Layout layout(const QJsonObject& owner, const QString& name, const Path& parent) {
    const Path at = parent.member(name);
    const QJsonObject o = object(required(owner, name, parent), at);
    Layout l;
    l.date = Date{number(required(o, QStringLiteral("date"), at), at.member(QStringLiteral("date")))};
    const Path displaysAt = at.member(QStringLiteral("displays"));
    const QJsonArray displays = array(o, QStringLiteral("displays"), at);
    l.displays.reserve(displays.size());
    for (qsizetype i = 0; i < displays.size(); ++i)
        l.displays.append(display(displays[i], displaysAt.item(i)));
    const Path windowsAt = at.member(QStringLiteral("windows"));
    const QJsonArray windows = array(o, QStringLiteral("windows"), at);
    l.windows.reserve(windows.size());
    for (qsizetype i = 0; i < windows.size(); ++i)
        l.windows.append(window(windows[i], windowsAt.item(i)));
    return l;
}

PinnedLayout pin(const QJsonValue& value, const Path& at) {
    const QJsonObject o = object(value, at);
    PinnedLayout p;
    p.id = uuid(o, QStringLiteral("id"), at);
    p.name = string(o, QStringLiteral("name"), at);
    p.layout = layout(o, QStringLiteral("layout"), at);
    return p;
}

Profile profile(const QJsonValue& value, const Path& at) {
    const QJsonObject o = object(value, at);
    Profile p;
    p.name = string(o, QStringLiteral("name"), at);
    p.layout = layout(o, QStringLiteral("layout"), at);
    // A profile written before pins existed has none; null means the same.
    const QJsonValue pins = o.value(QStringLiteral("pins"));
    if (pins.isUndefined() || pins.isNull())
        return p;
    const Path pinsAt = at.member(QStringLiteral("pins"));
    if (!pins.isArray())
        fail(pinsAt, Text::tr("is not an array"));
    const QJsonArray list = pins.toArray();
    p.pins.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        p.pins.append(pin(list[i], pinsAt.item(i)));
    return p;
}

QJsonArray rectJson(const Rect& r) {
    return QJsonArray{QJsonArray{r.x, r.y}, QJsonArray{r.width, r.height}};
}

QJsonObject layoutJson(const Layout& l) {
    QJsonArray displays;
    for (const Display& d : l.displays)
        displays.append(QJsonObject{{QStringLiteral("id"), d.id},
                                    {QStringLiteral("name"), d.name},
                                    {QStringLiteral("frame"), rectJson(d.frame)},
                                    {QStringLiteral("visible"), rectJson(d.visible)},
                                    {QStringLiteral("primary"), d.primary}});
    QJsonArray windows;
    for (const SavedWindow& w : l.windows) {
        QJsonObject o{
            {QStringLiteral("id"), uuidText(w.id)},       {QStringLiteral("app"), w.app},
            {QStringLiteral("identifier"), w.identifier}, {QStringLiteral("title"), w.title},
            {QStringLiteral("display"), w.display},       {QStringLiteral("frame"), rectJson(w.frame)}};
        addState(o, w.state);
        windows.append(o);
    }
    return QJsonObject{{QStringLiteral("date"), l.date.seconds},
                       {QStringLiteral("displays"), displays},
                       {QStringLiteral("windows"), windows}};
}

bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool finite(const Layout& l) {
    if (!std::isfinite(l.date.seconds))
        return false;
    for (const Display& d : l.displays)
        if (!finite(d.frame) || !finite(d.visible))
            return false;
    for (const SavedWindow& w : l.windows)
        if (!finite(w.frame))
            return false;
    return true;
}

// JSON has no infinities or NaN: the writer would put null there, and the next start could not read the file.
bool finite(const Profiles& profiles) {
    for (const Profile& p : profiles) {
        if (!finite(p.layout))
            return false;
        for (const PinnedLayout& pin : p.pins)
            if (!finite(pin.layout))
                return false;
    }
    return true;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// Creates the folder and its missing parents, each new one private to the user. Existing folders keep
// their permissions.
std::optional<QString> makeFolder(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return std::nullopt;
    if (info.exists() || info.isSymLink())
        return Text::tr("Could not create the folder %1: something that is not a folder is in the way.")
            .arg(quoted(QDir::toNativeSeparators(path)));
    const QString parent = info.dir().absolutePath();
    if (parent != info.absoluteFilePath())
        if (auto problem = makeFolder(parent))
            return problem;
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), S_IRWXU) != 0) {
        const int code = errno;
        // Someone else made it meanwhile: as good as made here.
        if (code == EEXIST && QFileInfo(path).isDir())
            return std::nullopt;
        return Text::tr("Could not create the folder %1: %2.")
            .arg(quoted(QDir::toNativeSeparators(path)), systemError(code));
    }
    // mkdir's mode passes through the umask; the folder must end up exactly 0700.
    if (::chmod(native.constData(), S_IRWXU) != 0)
        return Text::tr("Could not set the permissions of the folder %1: %2.")
            .arg(quoted(QDir::toNativeSeparators(path)), systemError(errno));
    return std::nullopt;
}

// The reason a path that is there is not a file to read; none for a regular file.
std::optional<QString> notAFile(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return Text::tr("it is a folder, not a file");
    return Text::tr("it is a named pipe, socket or device, not a regular file");
}

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// QSaveFile links its temporary copy as "<name>.XXXXXX" (six random ASCII letters of both cases) before
// renaming it over the file; a kill in between leaves that copy behind. A word in one case, such as a
// user's own "profiles.json.backup", is never taken for one: the few copies whose random letters came out
// in one case stay behind, which loses nothing.
bool isTemporaryName(const QString& name, const QString& fileName) {
    constexpr qsizetype suffix = 6;
    if (name.size() != fileName.size() + 1 + suffix || !name.startsWith(fileName) ||
        name[fileName.size()] != u'.')
        return false;
    const auto lower = [](QChar c) { return c >= u'a' && c <= u'z'; };
    const auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    const auto begin = name.cend() - suffix;
    return std::all_of(begin, name.cend(), [&](QChar c) { return lower(c) || upper(c); }) &&
           std::any_of(begin, name.cend(), lower) && std::any_of(begin, name.cend(), upper);
}

// Housekeeping: a copy that cannot be removed does no harm, so failures are ignored.
void removeStaleTemporaries(const QString& file) {
    const QFileInfo info(file);
    const QDir folder = info.dir();
    const QString fileName = info.fileName();
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (!isTemporaryName(name, fileName))
            continue;
        const QByteArray native = QFile::encodeName(folder.filePath(name));
        struct stat status{};
        // Only what a save leaves: a link or folder by that name belongs to someone else. unlink never
        // follows a link nor removes a folder, should one take the name meanwhile.
        if (::lstat(native.constData(), &status) == 0 && S_ISREG(status.st_mode))
            ::unlink(native.constData());
    }
}

} // namespace

ProfileStore::ProfileStore(QString file)
    : m_file(std::move(file)) {}

ProfileStore ProfileStore::standard() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return ProfileStore(base + QStringLiteral("/Quillamore/profiles.json"));
}

QByteArray ProfileStore::encode(const Profiles& profiles) {
    QJsonObject top;
    for (auto it = profiles.cbegin(); it != profiles.cend(); ++it) {
        const Profile& p = it.value();
        QJsonArray pins;
        for (const PinnedLayout& pin : p.pins)
            pins.append(QJsonObject{{QStringLiteral("id"), uuidText(pin.id)},
                                    {QStringLiteral("name"), pin.name},
                                    {QStringLiteral("layout"), layoutJson(pin.layout)}});
        top.insert(it.key(), QJsonObject{{QStringLiteral("name"), p.name},
                                         {QStringLiteral("layout"), layoutJson(p.layout)},
                                         {QStringLiteral("pins"), pins}});
    }
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

std::variant<Profiles, ProfileStore::Failure> ProfileStore::decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Failure{Text::tr("The file is empty.")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return Failure{Text::tr("The file is not valid JSON (%1 at byte %2).")
                           .arg(error.errorString())
                           .arg(error.offset)};
    if (!document.isObject())
        return Failure{Text::tr("The file does not hold a JSON object.")};
    const QJsonObject top = document.object();
    Profiles profiles;
    try {
        for (auto it = top.constBegin(); it != top.constEnd(); ++it) {
            const Path at = Path().member(quoted(it.key()));
            checkText(it.key(), at);
            profiles.insert(it.key(), profile(it.value(), at));
        }
    } catch (const DecodeError& e) {
        return Failure{e.description};
    }
    return profiles;
}

std::variant<Profiles, ProfileStore::NoFile, ProfileStore::Failure> ProfileStore::load() const {
    removeStaleTemporaries(m_file);
    const auto unreadable = [&](const QString& why) {
        return Failure{Text::tr("Could not read %1: %2.").arg(quoted(QDir::toNativeSeparators(m_file)), why)};
    };
    const QByteArray native = QFile::encodeName(m_file);
    struct stat status{};
    if (::stat(native.constData(), &status) != 0) {
        const int code = errno;
        struct stat link{};
        // A dangling link is not a first run: writing through it later could clobber something.
        if ((code == ENOENT || code == ENOTDIR) && ::lstat(native.constData(), &link) != 0)
            return NoFile{};
        return unreadable(systemError(code));
    }
    // Opening a named pipe would wait for a writer and a device may never end: only a regular file is
    // opened, without waiting, and what was opened is checked again.
    if (auto why = notAFile(status.st_mode))
        return unreadable(*why);
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return unreadable(systemError(errno));
    if (::fstat(fd.get(), &status) != 0)
        return unreadable(systemError(errno));
    if (auto why = notAFile(status.st_mode))
        return unreadable(*why);
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(status.st_size, 0, maximumFileSize) + 1));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return unreadable(systemError(errno));
        if (n == 0)
            break;
        bytes.append(buffer, qsizetype(n));
        if (bytes.size() > maximumFileSize)
            return unreadable(Text::tr("the file is larger than %1 MB").arg(maximumFileSize / (1024 * 1024)));
    }
    auto decoded = decode(bytes);
    if (auto* failure = std::get_if<Failure>(&decoded))
        return *failure;
    return std::get<Profiles>(std::move(decoded));
}

std::optional<QString> ProfileStore::write(const Profiles& profiles) const {
    const QFileInfo info(m_file);
    if (auto problem = makeFolder(info.absolutePath()))
        return problem;
    if (!finite(profiles))
        return Text::tr("A layout holds a position, size or date that is not a finite number.");
    const QByteArray bytes = encode(profiles);
    // No direct-write fallback: the file is either the old version or the new one, never a mixture.
    QSaveFile file(m_file);
    file.setDirectWriteFallback(false);
    const auto failed = [&](const QString& why) {
        return Text::tr("Could not write %1: %2.").arg(quoted(QDir::toNativeSeparators(m_file)), why);
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return failed(why);
    }
    if (!file.commit())
        return failed(file.errorString());
    return std::nullopt;
}

} // namespace quillamore
