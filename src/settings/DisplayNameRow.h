#pragma once

#include "model/Display.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace quillamore {

class ActionButton;
class Controller;
class ElidedLabel;

// One display of a setup and the user's name for it: its number, a field for the name (the platform's
// name as the placeholder) with its size below, and "Save". The field holds what the user types until the
// stored name changes, which it then follows.
//
// Object names for tests and accessibility drivers: "displayName", "displayCaption", "saveDisplayName".
class DisplayNameRow final : public QWidget {
    Q_OBJECT

public:
    DisplayNameRow(Controller& controller, const Display& display, int number, QWidget* parent = nullptr);

    const Display& display() const { return m_display; }
    int number() const { return m_number; }
    // The same display with a new name or frame.
    void setDisplay(const Display& display);
    // Reads the stored name again.
    void refresh();

    QLineEdit* field() const { return m_field; }
    ActionButton* saveButton() const { return m_save; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyLook();
    void showDisplay();
    void updateSave();
    void save();

    Controller& m_controller;
    Display m_display;
    int m_number;
    // the stored name the field last followed
    QString m_saved;

    QLabel* m_numberLabel = nullptr;
    QLineEdit* m_field = nullptr;
    ElidedLabel* m_caption = nullptr;
    ActionButton* m_save = nullptr;
};

} // namespace quillamore
