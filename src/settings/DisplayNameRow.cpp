/*
 * Lets the user edit the name of one display and stores it through the controller. m_saved holds
 * the stored name last read: refresh() compares against it to tell a change in the store from a
 * draft, and updateSave() to decide whether there is something to save. The Return key and the
 * button both end in save(), which stores the text and reads back the result.
 */
#include "settings/DisplayNameRow.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/ElidedLabel.h"
#include "kit/Look.h"
#include "settings/SettingsRules.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace quillamore {

DisplayNameRow::DisplayNameRow(Controller& controller, const Display& display, int number, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_display(display)
    , m_number(number) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);

    m_numberLabel = new QLabel(QString::number(number), this);
    m_numberLabel->setMinimumWidth(24);
    row->addWidget(m_numberLabel);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("displayName"));
    m_field->setAccessibleName(tr("Name for display %1").arg(number));
    m_caption = new ElidedLabel(this);
    m_caption->setObjectName(QStringLiteral("displayCaption"));
    column->addWidget(m_field);
    column->addWidget(m_caption);
    row->addLayout(column, 1);

    m_save = new ActionButton(tr("Save"), {}, false, this);
    m_save->setObjectName(QStringLiteral("saveDisplayName"));
    m_save->setAccessibleName(tr("Save name for display %1").arg(number));
    m_save->setVerticalPadding(5);
    // The button keeps the size of its hint, and the name column, added with stretch 1, takes the
    // spare width.
    m_save->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_save);

    connect(m_field, &QLineEdit::textChanged, this, &DisplayNameRow::updateSave);
    connect(m_field, &QLineEdit::returnPressed, this, &DisplayNameRow::save);
    connect(m_save, &QAbstractButton::clicked, this, &DisplayNameRow::save);

    showDisplay();
    applyLook();
    // m_saved is set before the field, because setText() emits textChanged and updateSave() then
    // compares the two.
    m_saved = settings::storedDisplayName(m_controller.displayNames(), m_display.id);
    m_field->setText(m_saved);
    // An empty stored name changes nothing in the empty field, so no signal comes and the button's
    // state must be set here.
    updateSave();
}

// Touches only the placeholder and the caption. The draft and m_saved stay as they are until
// refresh() reads the store.
void DisplayNameRow::setDisplay(const Display& display) {
    if (display == m_display)
        return;
    m_display = display;
    showDisplay();
}

void DisplayNameRow::showDisplay() {
    m_field->setPlaceholderText(m_display.name);
    m_caption->setText(settings::displayCaption(m_display));
}

void DisplayNameRow::refresh() {
    const QString saved = settings::storedDisplayName(m_controller.displayNames(), m_display.id);
    // a name stored from anywhere replaces the draft; otherwise the draft is the user's
    if (saved != m_saved) {
        // If "Left" is stored and the user has typed "Lef", the draft stays; once "Desk" is stored
        // from elsewhere, the field shows "Desk".
        m_saved = saved;
        // setText() clears the selection and the undo history and moves the cursor, so it is
        // skipped when the text already matches.
        if (m_field->text() != saved)
            m_field->setText(saved);
    }
    updateSave();
}

void DisplayNameRow::updateSave() {
    m_save->setEnabled(settings::canSaveDisplayName(m_field->text(), m_saved));
}

void DisplayNameRow::save() {
    m_controller.renameDisplay(m_display.id, m_field->text());
    // the stored name is trimmed and cut, and may differ from what was typed
    m_saved = settings::storedDisplayName(m_controller.displayNames(), m_display.id);
    m_field->setText(m_saved);
    updateSave();
}

void DisplayNameRow::applyLook() {
    const QFont base = font();
    m_numberLabel->setFont(look::font(base, look::TextSize::body, QFont::DemiBold));
    m_caption->setFont(look::font(base, look::TextSize::caption));
    QPalette caption = m_caption->palette();
    // The colour is derived from the row's own palette and not from the caption's, which an
    // earlier call has already changed.
    caption.setColor(QPalette::WindowText, look::secondary(palette()));
    m_caption->setPalette(caption);
    // the field and its button share one height
    m_field->setMinimumHeight(0);
    m_field->setMaximumHeight(QWIDGETSIZE_MAX);
    m_save->setMinimumHeight(0);
    m_save->setMaximumHeight(QWIDGETSIZE_MAX);
    // The taller hint wins: with 30 and 26, both get 30.
    const int height = std::max(m_field->sizeHint().height(), m_save->sizeHint().height());
    m_field->setFixedHeight(height);
    m_save->setFixedHeight(height);
}

void DisplayNameRow::changeEvent(QEvent* event) {
    // The fonts and palette set by applyLook() go to child widgets, whose change events do not
    // come back here, so this does not loop.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyLook();
    QWidget::changeEvent(event);
}

} // namespace quillamore
