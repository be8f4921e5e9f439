#pragma once

#include <QLayout>
#include <QList>

namespace quillamore {

// Controls side by side while they fit at the widths they ask for, going on to further lines as the
// words of a paragraph do when they do not. Controls that can grow share the width of their line; the
// last `trailing` controls keep together at the far end of the last line. A control alone on a line that
// is too narrow for it gets the line's width, and cuts or wraps its text.
class FlowRow final : public QLayout {
public:
    FlowRow(QWidget* parent, int spacing, int lineSpacing, int trailing = 0);
    ~FlowRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the shown items out in `area`, or only measures when `place` is false; the height they take.
    int arrange(const QRect& area, bool place) const;

    QList<QLayoutItem*> m_items;
    int m_gap;
    int m_lineGap;
    int m_trailing;
};

} // namespace quillamore
