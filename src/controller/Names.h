#pragma once

#include "model/Profile.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace quillamore {

// The rules for names the user types: trimmed at both ends, counted in user-perceived characters.
namespace names {

constexpr qsizetype limit = 60;

QString trimmed(const QString& name);
// User-perceived characters (extended grapheme clusters), not UTF-16 units.
qsizetype characters(const QString& text);
// The first `count` user-perceived characters; never splits one.
QString cut(const QString& text, qsizetype count);

// Why a pinned-layout name cannot be used among `pins` (skipping the pin `except`), or nothing.
std::optional<QString> nameError(const QString& name, const QList<PinnedLayout>& pins,
                                 const std::optional<QUuid>& except = std::nullopt);

// Appends a pin named `name` (trimmed) with `layout` to the profile; false when the name is refused or the
// layout belongs to another setup.
bool addPin(Profile& profile, const QString& name, const Layout& layout);

} // namespace names

} // namespace quillamore
