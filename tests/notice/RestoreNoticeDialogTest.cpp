/*
 * Drives real notice windows and checks what they show, which controls they offer and which
 * RestoreChoice they answer. Notices are filled by hand from one-letter display ids, open() shows
 * a window without blocking, and its controls are looked up by object name. The tests then click
 * or send keys and read choice(), which describe() turns into text so that a failure is readable.
 * The last test goes through RestoreNoticeDialog::present() instead, which blocks until answered,
 * so its input is queued on a timer beforehand.
 */
#include "notice/RestoreNoticeDialog.h"

#include "support/WidgetsEnvironment.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <memory>
#include <ostream>
#include <string>

namespace quillamore {
namespace {

const QString accessSentence = QStringLiteral("Check window access in Quillamore settings to move windows.");

// The expected answer wherever the window is dismissed or its action is disabled.
const RestoreChoice cancelled{RestoreChoice::Cancel{}};

// The usable area equals the frame here, and the display at x 0 is the primary one. The exact
// comparison works because displays() computes the first x as 1440.0 times 0.
Display display(const QString& id, const QString& name, double x) {
    const Rect frame{x, 0, 1440, 900};
    return Display{id, name, frame, frame, x == 0};
}

// Ids A, B, C, … stand for display UUIDs; the names are what the user sees.
QList<Display> displays(const std::string& ids) {
    static const QHash<QChar, QString> names{
        {u'A', QStringLiteral("Built-in Retina · 1440 × 900")},
        {u'B', QStringLiteral("DELL U2720Q")},
        {u'C', QStringLiteral("LG HDR 4K")},
        {u'D', QStringLiteral("Projector")},
        {u'E', QStringLiteral("HDMI-1")},
        {u'F', QStringLiteral("DP-2")},
    };
    QList<Display> list;
    for (const char id : ids) {
        const QChar key = QLatin1Char(id);
        // The list size before the append is the position on the desk, so "AC" puts A at x 0 and C
        // at 1440, whatever the letters are. A letter outside the table gets an empty name.
        list.append(display(QString(key), names.value(key), 1440.0 * static_cast<double>(list.size())));
    }
    return list;
}

// The detail text is the same whatever ids are passed in, so tests can compare it but must not
// expect it to name the displays.
RestoreNotice hardwareNotice(const std::string& saved, const std::string& connected) {
    RestoreNotice notice;
    notice.title = QStringLiteral("\u201CDesk\u201D uses a different display setup");
    notice.detail =
        QStringLiteral("Saved setup: Desk. Current setup: Travel.\n\nChoose a destination for each saved "
                       "display. Multiple saved displays can share a destination.");
    notice.change = DisplayConfigurationChange::hardware;
    notice.saved = displays(saved);
    notice.connected = displays(connected);
    return notice;
}

// Saved and connected displays are identical here. The window has to go by the change field, since
// the lists alone show no difference.
RestoreNotice geometryNotice() {
    RestoreNotice notice;
    notice.title = QStringLiteral("Adapt \u201CDesk\u201D to your displays?");
    notice.detail =
        QStringLiteral("The display arrangement or primary display has changed since this layout was "
                       "saved.\n\nQuillamore can fit the saved window positions to the current "
                       "arrangement.");
    notice.change = DisplayConfigurationChange::geometry;
    notice.saved = displays("AB");
    notice.connected = displays("AB");
    return notice;
}

// Builds an expected answer from saved and connected id pairs. A saved id given twice keeps its
// last destination, as insert() replaces the value.
RestoreChoice remap(std::initializer_list<std::pair<const char*, const char*>> pairs) {
    RestoreChoice::Remap remap;
    for (const auto& [saved, connected] : pairs)
        remap.assignments.insert(QString::fromLatin1(saved), QString::fromLatin1(connected));
    return RestoreChoice{remap};
}

// Comparing answers as text shows both sides in a failure message, for example "remap A→A B→C".
std::string describe(const RestoreChoice& choice) {
    if (std::holds_alternative<RestoreChoice::Cancel>(choice.answer))
        return "cancel";
    if (std::holds_alternative<RestoreChoice::Restore>(choice.answer))
        return "restore";
    QStringList pairs;
    const auto& assignments = std::get<RestoreChoice::Remap>(choice.answer).assignments;
    for (auto it = assignments.begin(); it != assignments.end(); ++it)
        pairs.append(it.key() + QStringLiteral("→") + it.value());
    // A hash has no defined iteration order, so without sorting two equal answers could give
    // different texts.
    pairs.sort();
    return "remap " + pairs.join(u' ').toStdString();
}

// Sends the events straight to the target, whichever widget has the focus, and returns once they
// are handled. Both halves are needed: a button pressed with Space clicks on the release.
void sendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// One notice window, shown without a modal loop so the test can look at it and drive it.
class NoticeWindowTest : public ::testing::Test {
protected:
    // Returns a value, so it can only use EXPECT: the ASSERT macros need a void function. The
    // extra event round handles what showing the window has queued before a test measures it. A
    // second call destroys the previous window.
    RestoreNoticeWindow& open(const RestoreNotice& notice, bool canRestore = true) {
        m_window = std::make_unique<RestoreNoticeWindow>(notice, canRestore);
        m_window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::processEvents();
        return *m_window;
    }

    // Searches all descendants and returns null when no widget has that name and type, so callers
    // assert before they dereference.
    template <typename T> T* child(const QString& name) const { return m_window->findChild<T*>(name); }
    QComboBox* destination(int row) const {
        return child<QComboBox>(QStringLiteral("destination%1").arg(row));
    }
    // Counts up from destination1 and stops at the first missing number. A gap in the numbering
    // would therefore hide the boxes behind it.
    QList<QComboBox*> destinations() const {
        QList<QComboBox*> found;
        for (int row = 1; QComboBox* box = destination(row); ++row)
            found.append(box);
        return found;
    }
    QPushButton* action() const { return child<QPushButton>(QStringLiteral("actionButton")); }
    QPushButton* cancel() const { return child<QPushButton>(QStringLiteral("cancelButton")); }
    QScrollArea* form() const { return child<QScrollArea>(QStringLiteral("noticeForm")); }

    // Owned by the fixture, so the window outlives its own closing and choice() and result() can
    // still be read after a click has hidden it.
    std::unique_ptr<RestoreNoticeWindow> m_window;
};

// ---- the form

struct FormCase {
    // Also becomes the test's suffix, so it must be unique within its table and hold just letters,
    // digits and underscores.
    const char* name;
    std::string saved;
    std::string connected;
    QList<QString> preselected; // the chosen item's id per row
};

// Googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeWindowForm : public NoticeWindowTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(NoticeWindowForm, OneDestinationPerSavedDisplayCarryingTheConnectedIds) {
    const RestoreNotice notice = hardwareNotice(GetParam().saved, GetParam().connected);
    open(notice);

    const QList<QComboBox*> boxes = destinations();
    ASSERT_EQ(boxes.size(), notice.saved.size());
    // Counts the combo boxes without their names, which catches an extra or wrongly numbered one
    // that destinations() would miss.
    EXPECT_EQ(m_window->findChildren<QComboBox*>().size(), notice.saved.size());
    for (int j = 0; j < boxes.size(); ++j) {
        SCOPED_TRACE(j);
        const QComboBox* box = boxes[j];
        // Stops the test on a mismatch, because the loop below uses k to index the connected
        // displays too.
        ASSERT_EQ(box->count(), notice.connected.size());
        for (int k = 0; k < box->count(); ++k) {
            EXPECT_EQ(box->itemText(k).toStdString(),
                      noticeDialog::itemText(k, notice.connected[k]).toStdString());
            // The type matters as well as the text: noticeDialog::answer() leaves out a row whose
            // item data is not a QString.
            EXPECT_EQ(box->itemData(k).typeId(), QMetaType::QString);
            EXPECT_EQ(box->itemData(k).toString().toStdString(), notice.connected[k].id.toStdString());
        }
        EXPECT_EQ(box->currentData().toString().toStdString(), GetParam().preselected.value(j).toStdString());

        const auto* label = child<QLabel>(QStringLiteral("savedDisplay%1").arg(j + 1));
        ASSERT_NE(label, nullptr);
        const QString full = noticeDialog::rowLabel(j, notice.saved[j]);
        EXPECT_EQ(label->toolTip().toStdString(), full.toStdString());
        // The spoken name is built from the full label, so it does not depend on how much of the
        // label fits on screen.
        EXPECT_EQ(box->accessibleName().toStdString(), "Destination for " + full.toStdString());
    }
}

// A saved display that is still connected keeps itself, the others take the unused connected ones
// in order, and after that the first one. With "ABD" onto "AC", A stays on A, B takes the spare C,
// and D falls back to A. With "BD" onto "CAE" nothing matches, so B takes C, D takes A, and E
// stays unused.
INSTANTIATE_TEST_SUITE_P(Rows, NoticeWindowForm,
                         ::testing::Values(FormCase{"SpareForTheMissingDisplay", "AB", "AC", {"A", "C"}},
                                           FormCase{"SparesUsedUpGiveTheFirst", "ABD", "AC", {"A", "C", "A"}},
                                           FormCase{
                                               "SparesHandedOutInConnectedOrder", "BD", "CAE", {"C", "A"}},
                                           FormCase{"OneSavedOntoOneOther", "B", "C", {"C"}}),
                         [](const auto& p) { return std::string(p.param.name); });

struct HeightCase {
    int rows;
    int height;
    bool scrolls;
};

class NoticeWindowFormHeight : public NoticeWindowTest, public ::testing::WithParamInterface<HeightCase> {};

TEST_P(NoticeWindowFormHeight, GrowsByRowsThenScrolls) {
    // The six letters limit a case to six rows, since substr() cannot return more than the string
    // holds.
    const std::string saved = std::string("ABCDEF").substr(0, static_cast<size_t>(GetParam().rows));
    open(hardwareNotice(saved, "AC"));

    ASSERT_NE(form(), nullptr);
    EXPECT_EQ(form()->width(), 330);
    EXPECT_EQ(form()->height(), GetParam().height);
    EXPECT_EQ(form()->verticalScrollBar()->isVisible(), GetParam().scrolls);
    EXPECT_EQ(form()->verticalScrollBar()->value(), 0) << "the first saved display shows first";
    // every row and its whole destination box fit across, scroller or not
    const QWidget* last = destination(GetParam().rows);
    ASSERT_NE(last, nullptr);
    // Maps the box's right edge into the viewport's coordinates. With five rows the scroll bar
    // takes part of the 330 pixels, and the box must still end inside what is left.
    EXPECT_LE(last->mapTo(form()->viewport(), QPoint(last->width(), 0)).x(), form()->viewport()->width());
}

// A row takes 54 pixels up to a limit of 250. Three rows need 162 and fit, while five would need
// 270, so the form stops at 250 and scrolls.
INSTANTIATE_TEST_SUITE_P(Rows, NoticeWindowFormHeight,
                         ::testing::Values(HeightCase{1, 54, false}, HeightCase{3, 162, false},
                                           HeightCase{5, 250, true}),
                         [](const auto& p) { return std::to_string(p.param.rows) + "Rows"; });

TEST_F(NoticeWindowTest, LongDisplayNameIsElidedAndKeptWholeInTheToolTip) {
    RestoreNotice notice = hardwareNotice("AB", "AC");
    // Index 1 is the second row, whose widgets are numbered 2.
    notice.saved[1].name =
        QStringLiteral("A very long display name that the user gave to the monitor on the left "
                       "of the desk by the window");
    open(notice);

    const auto* label = child<QLabel>(QStringLiteral("savedDisplay2"));
    ASSERT_NE(label, nullptr);
    const QString full = noticeDialog::rowLabel(1, notice.saved[1]);
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
    // Measures with the label's own font, so the check holds whichever font the platform supplies.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_EQ(label->toolTip(), full);
    EXPECT_EQ(destination(2)->accessibleName(), QStringLiteral("Destination for ") + full);
    EXPECT_EQ(form()->width(), 330) << "a long name does not widen the form";
}

// ---- the buttons and the answer

struct ButtonCase {
    const char* name;
    bool hardware;
    std::string connected; // hardware notices only
    bool canRestore;
    QString actionText;
    bool enabled;
    bool hasForm;
    // Cases with a disabled action expect the cancel answer here, because the click must leave the
    // window unanswered.
    RestoreChoice afterAction; // the answer once the action button is clicked
};

void PrintTo(const ButtonCase& c, std::ostream* out) {
    *out << c.name;
}

class NoticeWindowButtons : public NoticeWindowTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(NoticeWindowButtons, ActionTextStateAndAnswer) {
    const ButtonCase& c = GetParam();
    // A geometry notice has fixed displays, so the connected field of such a case has no effect.
    const RestoreNotice notice = c.hardware ? hardwareNotice("AB", c.connected) : geometryNotice();
    open(notice, c.canRestore);

    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Quillamore"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("noticeTitle"))->text(), notice.title);
    const QString text = child<QLabel>(QStringLiteral("noticeText"))->text();
    EXPECT_TRUE(text.startsWith(notice.detail));
    // Comparing the two booleans checks both directions: the sentence must be there without access
    // and absent with it.
    EXPECT_EQ(text.endsWith(accessSentence), !c.canRestore);
    EXPECT_EQ(form() != nullptr, c.hasForm);

    ASSERT_NE(cancel(), nullptr);
    ASSERT_NE(action(), nullptr);
    EXPECT_EQ(cancel()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(action()->text(), c.actionText);
    EXPECT_EQ(action()->isEnabled(), c.enabled);

    if (c.enabled) {
        ASSERT_TRUE(widgets::clickOn(action()));
    } else {
        // a click on the disabled button must not answer
        QTest::mouseClick(action(), Qt::LeftButton);
    }
    // A click on an enabled action closes the window. A disabled one leaves it open, and choice()
    // then still reads as cancel, so closing by other means cannot restore anything by accident.
    EXPECT_EQ(m_window->isVisible(), !c.enabled);
    EXPECT_EQ(describe(m_window->choice()), describe(c.afterAction));
}

// Missing access disables the action but keeps the form, while having no connected display removes
// the form as well, as there is nothing to choose from.
INSTANTIATE_TEST_SUITE_P(Notices, NoticeWindowButtons,
                         ::testing::Values(ButtonCase{"Hardware", true, "AC", true, "Restore Anyway", true,
                                                      true, remap({{"A", "A"}, {"B", "C"}})},
                                           ButtonCase{"HardwareWithoutAccess", true, "AC", false,
                                                      "Restore Anyway", false, true, cancelled},
                                           ButtonCase{"HardwareWithNothingConnected", true, "", true,
                                                      "Restore Anyway", false, false, cancelled},
                                           ButtonCase{"Geometry", false, "", true, "Adapt and Restore", true,
                                                      false, RestoreChoice{RestoreChoice::Restore{}}},
                                           ButtonCase{"GeometryWithoutAccess", false, "", false,
                                                      "Adapt and Restore", false, false, cancelled}),
                         [](const auto& p) { return std::string(p.param.name); });

// The rows start as A to A, B to C and D to E. Moving B to A frees C, yet D keeps E: changing one
// row does not reassign the others.
TEST_F(NoticeWindowTest, ActionAnswersTheChosenItemsIds) {
    open(hardwareNotice("ABD", "ACE"));
    // B onto the first connected display, shared with A; D stays on the second spare
    destination(2)->setCurrentIndex(0);
    ASSERT_TRUE(widgets::clickOn(action()));
    EXPECT_EQ(describe(m_window->choice()), describe(remap({{"A", "A"}, {"B", "A"}, {"D", "E"}})));
}

// Changes a row first, so that an answer built from the rows would differ from cancel.
TEST_F(NoticeWindowTest, CancelAnswersCancelWhateverWasChosen) {
    open(hardwareNotice("AB", "AC"));
    destination(2)->setCurrentIndex(0);
    ASSERT_TRUE(widgets::clickOn(cancel()));
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(describe(m_window->choice()), describe(cancelled));
}

// ---- the keyboard

class NoticeWindowReturn : public NoticeWindowTest, public ::testing::WithParamInterface<const char*> {};

// Return and Enter must not trigger a default button, even while a button has the focus.
TEST_P(NoticeWindowReturn, ChoosesNeitherButton) {
    open(hardwareNotice("AB", "AC"));
    // The empty parameter selects the window itself, and the others are object names.
    QWidget* target = QString::fromLatin1(GetParam()).isEmpty()
                          ? m_window.get()
                          : child<QWidget>(QString::fromLatin1(GetParam()));
    ASSERT_NE(target, nullptr);
    target->setFocus();

    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        sendKey(target, key);
        QApplication::processEvents();
        EXPECT_TRUE(m_window->isVisible()) << key;
        // QDialog::Rejected is 0 too, so this only rules out an accepted dialog. The visibility
        // check above is what rules out a cancel.
        EXPECT_EQ(m_window->result(), 0) << key;
    }
    ASSERT_TRUE(widgets::clickOn(action()));
    EXPECT_EQ(describe(m_window->choice()), describe(remap({{"A", "A"}, {"B", "C"}})))
        << "the window still answers its buttons";
}

// A test name may not end in an empty part, so the empty parameter is shown as "window".
INSTANTIATE_TEST_SUITE_P(Targets, NoticeWindowReturn,
                         ::testing::Values("", "destination1", "actionButton", "cancelButton"),
                         [](const auto& p) { return std::string(*p.param ? p.param : "window"); });

// The key goes to a combo box rather than to the dialog, so it has to travel up through the
// parents to cancel.
TEST_F(NoticeWindowTest, EscapeCancels) {
    open(hardwareNotice("AB", "AC"));
    sendKey(destination(1), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_window->result(), QDialog::Rejected);
    EXPECT_EQ(describe(m_window->choice()), describe(cancelled));
}

TEST_F(NoticeWindowTest, SpaceOnTheFocusedActionChoosesIt) {
    open(geometryNotice());
    sendKey(action(), Qt::Key_Space);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(describe(m_window->choice()), describe(RestoreChoice{RestoreChoice::Restore{}}));
}

TEST_F(NoticeWindowTest, TabVisitsTheDestinationsThenTheButtons) {
    open(hardwareNotice("ABD", "AC"));
    QStringList visited;
    QWidget* widget = destination(1);
    // The start widget is recorded before the first step. The limit of 10 ends the walk should the
    // chain never come back to it.
    do {
        visited.append(widget->objectName());
        widget = widget->nextInFocusChain();
        // The focus chain also links labels, containers and other widgets that Tab skips, so those
        // are passed over as Tab would do.
        while (!(widget->focusPolicy() & Qt::TabFocus) || !widget->isVisible() || !widget->isEnabled())
            widget = widget->nextInFocusChain();
    } while (widget != destination(1) && visited.size() < 10);

    // Three destinations and two buttons. A scroll area that took Tab focus would make it six.
    ASSERT_EQ(visited.size(), 5) << visited.join(u' ').toStdString();
    EXPECT_EQ(visited.mid(0, 3), (QStringList{"destination1", "destination2", "destination3"}));
    // The order of the two buttons is left open. Only their place after the destinations is fixed.
    EXPECT_TRUE(visited.contains(QStringLiteral("cancelButton")));
    EXPECT_TRUE(visited.contains(QStringLiteral("actionButton")));
}

// ---- as the controller uses it

TEST(NoticeWindowPresenter, RunsModallyAndAnswersWhatWasChosen) {
    bool seen = false;
    // Must be queued before present(), which does not return until the window is answered. The
    // zero timer fires once the dialog's own event loop runs.
    QTimer::singleShot(0, [&seen] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<RestoreNoticeWindow*>(top);
            if (!window || !window->isVisible())
                continue;
            seen = window->isModal();
            window->findChild<QComboBox*>(QStringLiteral("destination2"))->setCurrentIndex(0);
            // A failed ASSERT leaves only this lambda, not the test around it.
            ASSERT_TRUE(widgets::clickOn(window->findChild<QPushButton*>(QStringLiteral("actionButton"))));
        }
    });
    RestoreNoticeDialog presenter;
    // Calls through the base class, so the test covers the interface and not just the concrete
    // type.
    NoticePresenter& seam = presenter;
    EXPECT_EQ(describe(seam.present(hardwareNotice("AB", "AC"), true)),
              describe(remap({{"A", "A"}, {"B", "A"}})));
    // Shows that the callback found a visible window and that it was modal.
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace quillamore
