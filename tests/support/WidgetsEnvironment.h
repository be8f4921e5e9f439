#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quillamore {

// Widgets need a QApplication, and it has to exist before any test of the program makes a plainer one.
// Included by every widget test; the inline variable registers it once per test program.
class WidgetsEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[32] = "quillamore_widget_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

inline ::testing::Environment* const widgetsEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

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

} // namespace widgets

} // namespace quillamore
