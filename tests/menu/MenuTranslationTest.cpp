#include "menu/MenuView.h"

#include "controller/ControllerRig.h"
#include "kit/ActionButton.h"
#include "kit/FlatButton.h"
#include "kit/StatusPill.h"
#include "support/WidgetsEnvironment.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QTranslator>

namespace quillamore {
namespace {

// Answers every text it is asked for, marked, as a translation of any language would answer it.
class MarkingTranslator final : public QTranslator {
public:
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("\u27E6%1\u27E7").arg(QString::fromUtf8(source));
    }
    bool isEmpty() const override { return false; }
};

// What the menu shows that no translation changes: the program's name and the displays' own names.
bool untranslatable(const QString& text) {
    static const QRegularExpression data(QStringLiteral("^(Quillamore|(\\d+ · )?(Left|Right))$"));
    return data.match(text).hasMatch();
}

// The texts a person sees or hears of the widget: its text, its tool tip and its accessible name.
QStringList textsOf(const QWidget* widget) {
    QStringList texts{widget->toolTip(), widget->accessibleName()};
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        texts.append(label->text());
    if (const auto* button = qobject_cast<const FlatButton*>(widget))
        texts.append(button->label());
    if (const auto* button = qobject_cast<const ActionButton*>(widget))
        texts.append(button->title());
    if (const auto* pill = qobject_cast<const StatusPill*>(widget))
        texts.append(pill->text());
    texts.removeAll(QString());
    return texts;
}

TEST(MenuTranslation, EveryTextOfTheOpenMenuComesFromTheTranslation) {
    rig::Rig r;
    r.started();
    MarkingTranslator marking;
    ASSERT_TRUE(QCoreApplication::installTranslator(&marking));
    struct Uninstall {
        QTranslator& translator;
        ~Uninstall() { QCoreApplication::removeTranslator(&translator); }
    } uninstall{marking};

    MenuView view(r.c());
    view.resize(334, 800);
    view.show();
    widgets::process();

    int seen = 0;
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view))
            continue;
        for (const QString& text : textsOf(widget)) {
            ++seen;
            EXPECT_TRUE(text.contains(QChar(0x27E6)) || untranslatable(text))
                << widget->metaObject()->className() << " " << widget->objectName().toStdString() << ": "
                << text.toStdString();
        }
    }
    EXPECT_GT(seen, 20) << "the menu shows its texts";
    const auto* pill = view.findChild<StatusPill*>();
    ASSERT_TRUE(pill);
    EXPECT_TRUE(pill->text().startsWith(QChar(0x27E6))) << "the controller's status too";
}

} // namespace
} // namespace quillamore
