#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillamore {

namespace widgets {

// The posted layout, paint and focus events, and what they post in turn.
inline void process() {
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// The child of that name; a test failure when there is none.
template <class T> T* find(const QWidget* root, const QString& name) {
    T* found = root->findChild<T*>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
}

// Whether the child of that name is there and would be seen with its root.
inline bool shown(const QWidget* root, const QString& name) {
    const QWidget* widget = root->findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(root);
}

// Clicks the control where a person would: its centre, only when it is shown, enabled and not covered
// or cut off there by another widget of its window.
inline ::testing::AssertionResult clickOn(QWidget* target) {
    if (!target)
        return ::testing::AssertionFailure() << "no control to click";
    const std::string name = target->objectName().toStdString();
    if (!target->isVisible())
        return ::testing::AssertionFailure() << name << " is not visible";
    if (!target->isEnabled())
        return ::testing::AssertionFailure() << name << " is disabled";
    const QPoint centre = target->rect().center();
    QWidget* window = target->window();
    const QPoint inWindow = target->mapTo(window, centre);
    QWidget* hit = window->childAt(inWindow);
    if (!hit && window == target)
        hit = target;
    if (!hit || (hit != target && !target->isAncestorOf(hit)))
        return ::testing::AssertionFailure()
               << name << " is covered or cut off at its centre by "
               << (hit ? hit->metaObject()->className() + std::string(" ") + hit->objectName().toStdString()
                       : std::string("nothing"));
    QTest::mouseClick(target, Qt::LeftButton, {}, centre);
    return ::testing::AssertionSuccess();
}

// Types the text into the widget with focus as the keyboard would.
inline void type(QWidget* target, const QString& text) {
    ASSERT_TRUE(target);
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(target, text);
}

inline void key(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    ASSERT_TRUE(target);
    QTest::keyClick(target, key, modifiers);
}

// Replaces the field's text as a person does: all of it selected, deleted, the new text typed.
inline void retype(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(field);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(field->text().isEmpty()) << "the old text stays: " << field->text().toStdString();
    type(field, text);
}

} // namespace widgets

} // namespace quillamore
