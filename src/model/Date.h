#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace quillamore {

// A point in time as seconds since 1 January 2001 00:00:00 UTC, the unit profiles.json stores, kept as
// the double itself so a date survives a round trip through the file bit for bit.
struct Date {
    double seconds = 0; // since the reference date; earlier times are negative

    static constexpr qint64 referenceEpochMs = 978307200000; // 2001-01-01T00:00:00Z in Unix milliseconds

    static Date distantPast() { return Date{-63114076800.0}; }
    static Date fromDateTime(const QDateTime& time) {
        return Date{double(time.toMSecsSinceEpoch() - referenceEpochMs) / 1000.0};
    }
    QDateTime toDateTime() const {
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0) + referenceEpochMs,
                                              QTimeZone::utc());
    }

    Date adding(double interval) const { return Date{seconds + interval}; }
    double since(const Date& earlier) const { return seconds - earlier.seconds; }

    friend bool operator==(const Date&, const Date&) = default;
    friend auto operator<=>(const Date&, const Date&) = default;
};

} // namespace quillamore
