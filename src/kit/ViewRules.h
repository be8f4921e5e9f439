#pragma once

#include "model/Profile.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace quillamore {

// Rules every view that shows a setup or the program's status shares.
namespace kit {

// The line under a setup's name: how many windows its layout holds and when it was saved.
QString savedLine(const std::optional<Profile>& current, const QLocale& locale,
                  const QTimeZone& zone = QTimeZone::systemTimeZone());

// The status dot: green while automation can do its work, orange otherwise.
bool statusIsGood(bool trusted, bool automatic, bool hasStoreError);

} // namespace kit

} // namespace quillamore
