#pragma once

#include "model/Profile.h"

#include <QString>

#include <optional>
#include <variant>

namespace quillamore {

// Where profiles.json lives, and the only code that reads or writes it.
class ProfileStore {
public:
    explicit ProfileStore(QString file);
    // ~/.local/share/Quillamore/profiles.json (the generic data location).
    static ProfileStore standard();

    const QString& file() const { return m_file; }

    // Writes the whole map atomically, creating missing folders with permissions 0700. Answers the
    // error's description on failure; the file is then untouched.
    std::optional<QString> write(const Profiles& profiles) const;

    struct NoFile {};
    struct Failure {
        QString description;
    };
    // The map, NoFile on a first run, or why the file could not be read or decoded. Only a regular file
    // is read. First removes the temporary copies that saves cut short left beside the file.
    std::variant<Profiles, NoFile, Failure> load() const;

    // Strict decoding and compact encoding of the file format, also used by the fuzzer.
    static std::variant<Profiles, Failure> decode(const QByteArray& bytes);
    static QByteArray encode(const Profiles& profiles);

private:
    QString m_file;
};

} // namespace quillamore
