#pragma once

#include "model/DisplayConfigurationChange.h"
#include "model/Layout.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>

namespace quillamore {

// The explanation shown when a layout the user asked to restore was saved on other displays than those
// connected now. Built by the controller's restore request; shown by a NoticePresenter.
struct RestoreNotice {
    QString title;
    QString detail; // paragraphs separated by line breaks
    DisplayConfigurationChange change = DisplayConfigurationChange::hardware; // never `same`
    QList<Display> saved;     // the layout's displays in desk order, named as the user sees them
    QList<Display> connected; // the displays connected at the request, in desk order, named the same way

    // Nothing when the layout's displays are the connected ones.
    static std::optional<RestoreNotice> make(const Layout& layout, const QString& name,
                                             const QString& savedSetup, const QString& currentSetup,
                                             const QList<Display>& current,
                                             const std::function<QString(const Display&)>& displayName);

    friend bool operator==(const RestoreNotice&, const RestoreNotice&) = default;
};

// The user's answer to a notice.
struct RestoreChoice {
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };
    struct Restore {
        friend bool operator==(const Restore&, const Restore&) = default;
    };
    // saved display id → connected display id
    struct Remap {
        QHash<QString, QString> assignments;
        friend bool operator==(const Remap&, const Remap&) = default;
    };
    std::variant<Cancel, Restore, Remap> answer;

    friend bool operator==(const RestoreChoice&, const RestoreChoice&) = default;
};

// What the dialog shows and how it reads the answer, apart from the widgets.
namespace noticeDialog {

constexpr int rowHeight = 54;
constexpr int formWidth = 330;
constexpr int largestVisibleHeight = 250;

// The destination form exists for a hardware notice with at least one connected display.
bool hasForm(const RestoreNotice& notice);
// The form's height on screen for that many rows (more scroll).
int visibleHeight(int rows);
// "Saved display N · name" for the saved display at `index` (0-based).
QString rowLabel(int index, const Display& saved);
// "k · name" for the connected display at `index` (0-based).
QString itemText(int index, const Display& connected);
// The connected display's id preselected for each saved display, in `saved` order: the same display,
// else the next spare (connected and not saved) not handed out yet, else the first connected display.
QList<QString> preselection(const RestoreNotice& notice);
// "Restore Anyway" for a hardware notice, else "Adapt and Restore".
QString actionText(const RestoreNotice& notice);
bool actionEnabled(const RestoreNotice& notice, bool canRestore);
// The detail, with the access sentence appended when windows cannot be moved.
QString informativeText(const RestoreNotice& notice, bool canRestore);
// The answer: cancel unless the action was chosen while enabled; with a form, the ids the rows' chosen
// items carry (a row whose item carries no id string is left out), in `saved` order.
RestoreChoice answer(const RestoreNotice& notice, bool canRestore, bool actionChosen,
                     const QList<QVariant>& chosenItemData);

} // namespace noticeDialog

// Shows a notice and waits for the answer (modal, main thread). The dialog in the program; an answering
// stub in tests.
class NoticePresenter {
public:
    virtual ~NoticePresenter() = default;
    // canRestore: whether windows may be moved now (the controller passes `trusted`).
    virtual RestoreChoice present(const RestoreNotice& notice, bool canRestore) = 0;
};

} // namespace quillamore
