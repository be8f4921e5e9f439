#pragma once

#include "support/Palettes.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quillamore {

// A switch of the desktop's look while a view is open: its palette, light or dark, and its font.
struct LookSwitchCase {
    const char* name;
    bool darkBefore;
    bool darkAfter;
    double fontFactor; // the application font after the switch, times the one before
};

inline void PrintTo(const LookSwitchCase& c, std::ostream* out) {
    *out << c.name;
}

// The switches every open view must follow, and their names for the test list.
inline auto lookSwitches() {
    return ::testing::Values(LookSwitchCase{"LightToDark", false, true, 1.0},
                             LookSwitchCase{"DarkToLight", true, false, 1.0},
                             LookSwitchCase{"LargerFont", false, false, 1.3},
                             LookSwitchCase{"DarkAndLargerFont", false, true, 1.3});
}

inline std::string lookSwitchName(const ::testing::TestParamInfo<LookSwitchCase>& c) {
    return c.param.name;
}

// The application's palette and font as the test found them, put back when it goes; a fixture holds it
// after its view, so the view goes first.
class ApplicationLook {
public:
    ApplicationLook() = default;
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;
    ~ApplicationLook() {
        QApplication::setPalette(m_light);
        QApplication::setFont(m_font);
    }

    QPalette palette(bool dark) const { return dark ? palettes::dark() : m_light; }
    QFont font(double factor) const {
        QFont scaled = m_font;
        if (m_font.pointSizeF() > 0)
            scaled.setPointSizeF(m_font.pointSizeF() * factor);
        else
            scaled.setPixelSize(qRound(m_font.pixelSize() * factor));
        return scaled;
    }
    static double points(const QWidget* widget) { return QFontInfo(widget->font()).pointSizeF(); }

private:
    const QPalette m_light = QApplication::palette();
    const QFont m_font = QApplication::font();
};

} // namespace quillamore
