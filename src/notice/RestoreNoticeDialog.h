#pragma once

#include "notice/RestoreNotice.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace quillamore {

// One notice on screen: the headline, the explanation, a destination per saved display when the layout
// belongs to other hardware, and Cancel beside the action. Return chooses nothing; Escape cancels.
//
// Object names for keyboard and accessibility drivers: "restoreNotice" (the window), "noticeTitle",
// "noticeText", "noticeForm" (the scrolling form), "savedDisplayN" and "destinationN" (row N, from 1),
// "cancelButton" and "actionButton".
class RestoreNoticeWindow final : public QDialog {
    Q_OBJECT

public:
    RestoreNoticeWindow(const RestoreNotice& notice, bool canRestore, QWidget* parent = nullptr);

    // The answer as it stands: cancel until the action has been chosen.
    RestoreChoice choice() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int textColumnWidth(const QFont& headline, const QString& text) const;
    void addHeader(QVBoxLayout* column);
    void addForm(QVBoxLayout* column);
    void addButtons(QVBoxLayout* outer);

    RestoreNotice m_notice;
    bool m_canRestore;
    bool m_actionChosen = false;
    QList<QComboBox*> m_destinations; // in `saved` order
    QList<QPushButton*> m_buttons;
};

// The presenter the controller uses in the program: runs the window modally and returns its answer.
class RestoreNoticeDialog final : public NoticePresenter {
public:
    explicit RestoreNoticeDialog(QWidget* parent = nullptr);
    RestoreChoice present(const RestoreNotice& notice, bool canRestore) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace quillamore
