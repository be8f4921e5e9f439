/*
 * A value that says what a reading of windows is for; the static functions build it with just the
 * fields its kind uses and leave the rest null or empty.
 */
#pragma once

#include <QString>
#include <QUuid>

namespace quillamore {

// Why the windows are being read.
struct CapturePurpose {
    enum class Kind { newPin, editPin, sample, checkpoint };

    Kind kind = Kind::sample;
    QUuid pin;    // editPin only
    QString name; // newPin and editPin

    static CapturePurpose newPin(const QString& name) { return {Kind::newPin, {}, name}; }
    static CapturePurpose editPin(const QUuid& pin, const QString& name) {
        return {Kind::editPin, pin, name};
    }
    static CapturePurpose sample() { return {Kind::sample, {}, {}}; }
    static CapturePurpose checkpoint() { return {Kind::checkpoint, {}, {}}; }

    // Compares kind, pin and name together, so two different pins under one name are unequal.
    friend bool operator==(const CapturePurpose&, const CapturePurpose&) = default;
};

} // namespace quillamore
