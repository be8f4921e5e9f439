#pragma once

#include "model/PinnedLayout.h"
#include "settings/LayoutRules.h"

#include <QDialog>
#include <QString>
#include <QUuid>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace quillamore {

class ActionButton;
class Controller;

// The sheet that names a pinned layout and says where its positions come from: a new layout, or one
// being edited. It keeps only what the user types and picks and reads the rest from the controller. While
// a capture runs it cannot be closed; it closes itself once the pin is stored, after `saved`.
//
// Object names for tests and accessibility drivers: "title", "layoutName", "nameError", "positions" (the
// picker), "explanation", "feedback", "cancel", "submit".
class LayoutEditor final : public QDialog {
    Q_OBJECT

public:
    static constexpr int sheetWidth = 380;
    static constexpr int margin = 22;

    // `pin` nothing: a new layout of `setup`.
    LayoutEditor(Controller& controller, const QString& setup, const std::optional<PinnedLayout>& pin,
                 QWidget* parent = nullptr);
    ~LayoutEditor() override;

    bool editing() const { return m_pin.has_value(); }
    layouts::PositionSource source() const { return m_source; }
    void setSource(layouts::PositionSource source);
    bool attempted() const { return m_attempted; }

    // Saves as the picked source says; a capture answers later.
    void submit();
    // Not while a capture or placement runs: its answer is still to come.
    void reject() override;

signals:
    // The pin is stored under this id; the sheet closes next.
    void saved(const QUuid& id);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void applyLook();
    void refresh();
    void fitHeight();
    void finish(const QUuid& id);
    // The pin as stored now, renamed elsewhere perhaps; as it was when the sheet opened when it is gone.
    std::optional<PinnedLayout> pin() const;
    layouts::EditorState state() const;

    Controller& m_controller;
    QString m_setup;
    std::optional<PinnedLayout> m_pin;
    layouts::PositionSource m_source;
    bool m_attempted = false;

    QVBoxLayout* m_column = nullptr;
    QLabel* m_title = nullptr;
    QLineEdit* m_name = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_positionsLabel = nullptr;
    QComboBox* m_positions = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_feedback = nullptr;
    ActionButton* m_cancel = nullptr;
    ActionButton* m_submit = nullptr;
};

} // namespace quillamore
