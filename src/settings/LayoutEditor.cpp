/*
 * Builds and runs a modal sheet that names a pinned layout and picks the source of its positions.
 * State flows one way: refresh reads the typed name, the picked source and the controller through
 * state(), then sets texts, enabled flags and the height of the sheet. Typing, picking and the
 * controller's changed signal all lead back to refresh. Saving goes through submit, which either
 * asks the controller for a capture that answers later or stores at once; both ways end in finish,
 * which emits saved and closes. The widgets must be built before the first refresh, since it uses
 * them unchecked.
 */
#include "settings/LayoutEditor.h"

#include "controller/Controller.h"
#include "kit/ActionButton.h"
#include "kit/Look.h"
#include "kit/ViewParts.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace quillamore {

namespace {

constexpr int spacing = 15;

QLabel* captionLabel(const QString& name, QWidget* parent) {
    QLabel* label = views::wrappingLabel(parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

// Nothing clears and hides the label, so it takes no room in the column. An empty string that is
// present still counts as text and leaves the label visible.
void showText(QLabel* label, const std::optional<QString>& text) {
    label->setText(text.value_or(QString()));
    label->setVisible(text.has_value());
}

} // namespace

LayoutEditor::LayoutEditor(Controller& controller, const QString& setup,
                           const std::optional<PinnedLayout>& pin, QWidget* parent)
    : QDialog(parent)
    , m_controller(controller)
    , m_setup(setup)
    , m_pin(pin)
    , m_source(layouts::initialSource(
          pin.has_value(),
          layouts::canCapture(setup, controller.displays(), controller.trusted(), controller.suspended()))) {
    // m_source is already settled in the initialiser list because build selects the picker's row
    // from it. The signal is connected last, so a change can't reach refresh before the widgets
    // exist.
    build();
    applyLook();
    refresh();
    connect(&m_controller, &Controller::changed, this, &LayoutEditor::refresh);
}

LayoutEditor::~LayoutEditor() = default;

void LayoutEditor::build() {
    const bool edit = editing();
    // a sheet of one size: a title and a close button in its frame, nothing to minimise or maximise
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(layouts::editorTitle(edit));
    setAccessibleName(layouts::editorTitle(edit));

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(spacing);
    // the sheet sets its own size: fixed width, the height its content needs there
    m_column->setSizeConstraint(QLayout::SetNoConstraint);

    m_title = new QLabel(layouts::editorTitle(edit), this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_column->addWidget(m_title);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("layoutName"));
    m_name->setPlaceholderText(tr("Layout name"));
    m_name->setAccessibleName(tr("Layout name"));
    m_name->setClearButtonEnabled(false);
    // The stored name goes in before textChanged is connected. The other way round, setText would
    // run refresh while m_error and the widgets below it are still null.
    if (m_pin)
        m_name->setText(m_pin->name);
    connect(m_name, &QLineEdit::textChanged, this, &LayoutEditor::refresh);
    m_column->addWidget(m_name);

    m_error = captionLabel(QStringLiteral("nameError"), this);
    m_column->addWidget(m_error);

    auto* picker = new QHBoxLayout();
    picker->setSpacing(10);
    m_positionsLabel = new QLabel(tr("Window positions"), this);
    m_positions = new QComboBox(this);
    m_positions->setObjectName(QStringLiteral("positions"));
    m_positions->setAccessibleName(tr("Window positions"));
    m_positions->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_positionsLabel->setBuddy(m_positions);
    // Rows carry the source as item data, so code finds a row by value and doesn't depend on its
    // position. Adding the first item makes it current, which is why the signal is connected after
    // the fill: otherwise row 0 would overwrite m_source.
    for (const layouts::PositionSource source : layouts::sources(edit))
        m_positions->addItem(layouts::sourceTitle(source), int(source));
    m_positions->setCurrentIndex(m_positions->findData(int(m_source)));
    connect(m_positions, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            setSource(layouts::PositionSource(m_positions->itemData(index).toInt()));
    });
    picker->addWidget(m_positionsLabel);
    picker->addWidget(m_positions, 1);
    m_column->addLayout(picker);

    m_explanation = captionLabel(QStringLiteral("explanation"), this);
    m_column->addWidget(m_explanation);
    m_feedback = captionLabel(QStringLiteral("feedback"), this);
    m_column->addWidget(m_feedback);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // the settings window's buttons; Return and Escape are taken in keyPressEvent
    m_cancel = new ActionButton(tr("Cancel"), {}, false, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_submit = new ActionButton(layouts::submitTitle(edit), {}, true, this);
    m_submit->setObjectName(QStringLiteral("submit"));
    for (ActionButton* made : {m_cancel, m_submit}) {
        made->setVerticalPadding(5);
        made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    connect(m_cancel, &QAbstractButton::clicked, this, &LayoutEditor::reject);
    connect(m_submit, &QAbstractButton::clicked, this, &LayoutEditor::submit);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    m_column->addLayout(buttons);

    setTabOrder(m_name, m_positions);
    setTabOrder(m_positions, m_cancel);
    setTabOrder(m_cancel, m_submit);
    m_name->setFocus(Qt::OtherFocusReason);
}

void LayoutEditor::applyLook() {
    const QFont base = font();
    const QColor secondary = look::secondary(palette());
    m_title->setFont(look::font(base, look::TextSize::title, QFont::DemiBold));
    for (QLabel* label : {m_error, m_explanation, m_feedback}) {
        label->setFont(look::font(base, look::TextSize::caption));
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, secondary);
        label->setPalette(colours);
    }
    fitHeight();
}

// Matched by id, so a pin renamed while the sheet is open is still found. With no profile, or no
// such id in it, the copy taken at opening serves instead.
std::optional<PinnedLayout> LayoutEditor::pin() const {
    if (!m_pin)
        return std::nullopt;
    if (const auto profile = layouts::profile(m_setup, m_controller.profiles())) {
        for (const PinnedLayout& stored : profile->pins)
            if (stored.id == m_pin->id)
                return stored;
    }
    return m_pin;
}

// Gathered anew for each call. refresh and submit both judge by it through canSave, so the button
// and the save follow the same rule.
layouts::EditorState LayoutEditor::state() const {
    const Controller& c = m_controller;
    return layouts::EditorState{pin(),
                                m_name->text(),
                                m_source,
                                c.acting(),
                                layouts::canCapture(m_setup, c.displays(), c.trusted(), c.suspended()),
                                layouts::profile(m_setup, c.profiles())};
}

void LayoutEditor::setSource(layouts::PositionSource source) {
    if (source == m_source)
        return;
    // Stored before the picker moves: setCurrentIndex emits currentIndexChanged, whose handler
    // calls setSource again with the same value, and that inner call returns at the comparison
    // above. The outer call then does the one refresh.
    m_source = source;
    const int index = m_positions->findData(int(source));
    if (index >= 0 && index != m_positions->currentIndex())
        m_positions->setCurrentIndex(index);
    refresh();
}

void LayoutEditor::refresh() {
    const Controller& c = m_controller;
    const layouts::EditorState now = state();

    showText(m_error, layouts::shownNameError(now.name, now.profile, now.pin));

    // Disabling a row doesn't unselect it. If the picked source becomes unavailable, m_source and
    // the picker keep it, and canSave decides whether saving is possible.
    if (auto* model = qobject_cast<QStandardItemModel*>(m_positions->model())) {
        for (int row = 0; row < m_positions->count(); ++row) {
            const auto source = layouts::PositionSource(m_positions->itemData(row).toInt());
            if (QStandardItem* item = model->item(row))
                item->setEnabled(layouts::sourceAvailable(source, editing(), now.canCapture, now.profile));
        }
    }

    showText(m_explanation, layouts::explanation(m_source, editing(), now.profile, locale()));
    // The error and message belong to the controller and may come from work done elsewhere, so the
    // sheet also passes whether it has tried to save by itself.
    showText(m_feedback, layouts::feedback(m_attempted, c.storeError(), c.message()));

    m_cancel->setEnabled(!now.acting);
    m_submit->setEnabled(layouts::canSave(now));
    fitHeight();
}

void LayoutEditor::fitHeight() {
    if (!m_column)
        return;
    // Wrapping labels need a height that depends on the width: 380 less two margins of 22 leaves
    // them 336. A box layout answers this question only while something in it wraps, and the
    // title, which is never hidden, does.
    const int height = m_column->totalHeightForWidth(sheetWidth);
    // Setting the size only when it differs keeps a layout request that changes nothing from
    // causing further geometry work, as event() calls back here on such requests.
    if (minimumWidth() != sheetWidth || maximumWidth() != sheetWidth || minimumHeight() != height ||
        maximumHeight() != height)
        setFixedSize(sheetWidth, height);
}

void LayoutEditor::submit() {
    const layouts::EditorState now = state();
    // Return reaches this method even while the submit button is disabled, so the check can't be
    // left to the button.
    if (!layouts::canSave(now))
        return;
    m_attempted = true;
    if (m_source == layouts::PositionSource::live) {
        const CapturePurpose purpose =
            now.pin ? CapturePurpose::editPin(now.pin->id, now.name) : CapturePurpose::newPin(now.name);
        // the sheet may be gone by the time the capture answers
        m_controller.capture(purpose, [editor = QPointer<LayoutEditor>(this)](const QUuid& id) {
            if (editor)
                editor->finish(id);
        });
        refresh();
        return;
    }
    // Positions are passed only for a snapshot with a profile to take them from; otherwise the
    // controller gets none. When it returns no id, the sheet stays open and refreshes its
    // feedback.
    std::optional<Layout> positions;
    if (m_source == layouts::PositionSource::snapshot && now.profile)
        positions = now.profile->layout;
    const std::optional<QUuid> id = m_controller.savePinnedLayout(
        m_setup, now.pin ? std::optional<QUuid>(now.pin->id) : std::nullopt, now.name, positions);
    if (id) {
        finish(*id);
        return;
    }
    refresh();
}

void LayoutEditor::finish(const QUuid& id) {
    // Emitted while the sheet is still open. accept makes QDialog emit finished, on which the
    // owner drops its pointer and schedules the deletion.
    emit saved(id);
    accept();
}

// Cancel, Escape and the frame's close button all arrive here, so one check covers them. accept
// doesn't pass through it, so finish can close the sheet even while the controller still counts as
// acting.
void LayoutEditor::reject() {
    if (m_controller.acting())
        return;
    QDialog::reject();
}

bool LayoutEditor::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Showing, hiding or rewording a label posts this event, and the fixed height has to follow
    // the new content.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void LayoutEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyLook();
    QDialog::changeEvent(event);
}

void LayoutEditor::keyPressEvent(QKeyEvent* event) {
    // Return saves from wherever the fields leave it, as a dialog's default button would
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        submit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LayoutEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_name->setFocus(Qt::OtherFocusReason);
}

} // namespace quillamore
