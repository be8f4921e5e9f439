/*
 * Breaks a row of controls into lines that fit the width. arrange serves both of Qt's questions:
 * heightForWidth calls it to measure and setGeometry to place, so the height promised and the
 * height used come from the same steps. It gathers the leading items into lines, decides where the
 * trailing group goes, then walks the lines while lineWidths divides the room of each. Items that
 * report isEmpty, such as those of hidden widgets, take neither room nor gaps.
 */
#include "kit/FlowRow.h"

#include <algorithm>
#include <utility>

namespace quillamore {

FlowRow::FlowRow(QWidget* parent, int spacing, int lineSpacing, int trailing)
    : QLayout(parent)
    , m_gap(spacing)
    , m_lineGap(lineSpacing)
    , m_trailing(trailing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and QLayout leaves deleting them to the subclass.
FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

// Passes ownership to the caller. Null for an index out of range is what ends the destructor's
// loop.
QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

QSize FlowRow::sizeHint() const {
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (shown++ ? m_gap : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width, height).grownBy(margins);
}

// Leading items can each have a line, so the widest decides; the trailing ones stay together, so
// their widths add up. Leading minimums of 80 and 60 against trailing ones of 30 and 40 with a gap
// of 8 give max(80, 78) = 80.
QSize FlowRow::minimumSize() const {
    int leading = 0;
    int trailing = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QLayoutItem* item = m_items[i];
        if (item->isEmpty())
            continue;
        if (i >= m_items.size() - m_trailing)
            trailing += (trailing ? m_gap : 0) + item->minimumSize().width();
        else
            leading = std::max(leading, item->minimumSize().width());
    }
    const QMargins margins = contentsMargins();
    const int width = std::max(leading, trailing) + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

int FlowRow::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

namespace {

int heightAt(const QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

// The widths of one line's items: what they ask for, and the room left shared by those that can grow,
// as evenly as their own widths allow.
QList<int> lineWidths(const QList<QLayoutItem*>& line, int room) {
    QList<int> widths;
    QList<qsizetype> growing;
    for (qsizetype i = 0; i < line.size(); ++i) {
        widths.append(std::min(line[i]->sizeHint().width(), room));
        if (line[i]->expandingDirections() & Qt::Horizontal)
            growing.append(i);
        else
            room -= widths.last();
    }
    // an item wider than an even share keeps its width; the others share what is left
    for (bool settled = false; !settled && !growing.isEmpty();) {
        settled = true;
        // With a room of 300 and wishes of 200, 50 and 30, the share is 100, so the first keeps
        // 200. The round starts again with 100 for two, and both get 50.
        const int share = room / int(growing.size());
        for (qsizetype k = 0; k < growing.size(); ++k) {
            if (widths[growing[k]] > share) {
                room -= widths[growing[k]];
                growing.removeAt(k);
                settled = false;
                break;
            }
        }
    }
    for (qsizetype k = 0; k < growing.size(); ++k) {
        // Dividing by the items still to be served hands out the rounding remainder too: 100 among
        // three gives 33, 33 and 34.
        const int share = room / int(growing.size() - k);
        widths[growing[k]] = share;
        room -= share;
    }
    return widths;
}

} // namespace

int FlowRow::arrange(const QRect& area, bool place) const {
    const QRect inside = area.marginsRemoved(contentsMargins());
    const int width = std::max(0, inside.width());
    QList<QList<QLayoutItem*>> lines;
    QList<QLayoutItem*> trailing;
    int used = 0;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items[i];
        if (item->isEmpty())
            continue;
        // Counted over all items, hidden ones included, so hiding a trailing control does not draw
        // a leading one into the group.
        if (i >= m_items.size() - m_trailing) {
            trailing.append(item);
            continue;
        }
        const int wanted = item->sizeHint().width();
        // The first item opens a line however wide it is. At a width of 200 with a gap of 8,
        // wishes of 90, 90 and 60 reach 188 and then 256, so the third starts a new line.
        if (lines.isEmpty() || used + m_gap + wanted > width) {
            lines.append(QList<QLayoutItem*>());
            used = wanted;
        } else {
            used += m_gap + wanted;
        }
        lines.last().append(item);
    }
    // the trailing items go on the last line when they fit there, else on a line of their own, narrowed
    // when even that is too small
    QList<int> trailingWidths;
    int trailingWidth = 0;
    for (const QLayoutItem* item : std::as_const(trailing)) {
        trailingWidths.append(item->sizeHint().width());
        trailingWidth += (trailingWidth ? m_gap : 0) + trailingWidths.last();
    }
    // Here `used` still holds the width of the last leading line.
    const bool ownLine = !trailing.isEmpty() && (lines.isEmpty() || used + m_gap + trailingWidth > width);
    if (ownLine)
        lines.append(QList<QLayoutItem*>());
    for (qsizetype i = 0; i < trailing.size() && trailingWidth > width; ++i) {
        // Takes the excess from the front, each item going no lower than its minimum: with 30 too
        // many and 20 to spare in the first, the second gives up 10.
        const int cut =
            std::min(trailingWidth - width, trailingWidths[i] - trailing[i]->minimumSize().width());
        trailingWidths[i] -= std::max(0, cut);
        trailingWidth -= std::max(0, cut);
    }

    int y = inside.top();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<QLayoutItem*>& line = lines[n];
        const bool last = n == lines.size() - 1;
        const int room = width - int(line.size() - 1) * m_gap -
                         (last && !line.isEmpty() && !trailing.isEmpty() ? trailingWidth + m_gap : 0);
        const QList<int> widths = lineWidths(line, line.isEmpty() ? 0 : room);
        int height = 0;
        for (qsizetype i = 0; i < line.size(); ++i)
            height = std::max(height, heightAt(line[i], widths[i]));
        if (last)
            for (qsizetype i = 0; i < trailing.size(); ++i)
                height = std::max(height, heightAt(trailing[i], trailingWidths[i]));
        if (place) {
            int x = inside.left();
            for (qsizetype i = 0; i < line.size(); ++i) {
                const int h = heightAt(line[i], widths[i]);
                line[i]->setGeometry(QRect(x, y + (height - h) / 2, widths[i], h));
                x += widths[i] + m_gap;
            }
            if (last) {
                // Flush with the far edge, but never starting left of the area when even the
                // minimum widths are too much.
                x = std::max(inside.left(), inside.left() + width - trailingWidth);
                for (qsizetype i = 0; i < trailing.size(); ++i) {
                    const int h = heightAt(trailing[i], trailingWidths[i]);
                    trailing[i]->setGeometry(QRect(x, y + (height - h) / 2, trailingWidths[i], h));
                    x += trailingWidths[i] + m_gap;
                }
            }
        }
        y += height + (last ? 0 : m_lineGap);
    }
    // y started below the top margin, so both margins are added back.
    const QMargins margins = contentsMargins();
    return lines.isEmpty() ? 0 : y - inside.top() + margins.top() + margins.bottom();
}

} // namespace quillamore
