#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

namespace hv {

// A table over a list of items with ids, fed whole lists by the owner (the model publishes its lists
// whole). Each new list is compared with the one held: a list with the same ids in the same order
// reports only the rows that changed, rows that went away are removed and rows new at the front are
// inserted; only a list in a new order resets the view. So a change of one record repaints one row.
template<typename Item>
class ItemListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }
    const Item &item(int row) const { return m_items.at(row); }
    const QList<Item> &items() const { return m_items; }

protected:
    virtual QString idOf(const Item &item) const = 0;

    void replaceItems(const QList<Item> &next)
    {
        QHash<QString, int> nextRows;
        nextRows.reserve(next.size());
        for (int i = 0; i < next.size(); ++i)
            nextRows.insert(idOf(next[i]), i);

        // Rows that went away, removed from the end so the row numbers ahead stay right.
        for (int row = int(m_items.size()) - 1; row >= 0; --row) {
            if (nextRows.contains(idOf(m_items[row])))
                continue;
            int first = row;
            while (first > 0 && !nextRows.contains(idOf(m_items[first - 1])))
                --first;
            beginRemoveRows({}, first, row);
            m_items.remove(first, row - first + 1);
            endRemoveRows();
            row = first;
        }
        // What is left must be the tail of the new list; the head is new.
        const qsizetype added = next.size() - m_items.size();
        bool sameOrder = added >= 0;
        for (qsizetype i = 0; sameOrder && i < m_items.size(); ++i)
            sameOrder = idOf(m_items[i]) == idOf(next[i + added]);
        if (!sameOrder) {
            beginResetModel();
            m_items = next;
            endResetModel();
            return;
        }
        if (added > 0) {
            beginInsertRows({}, 0, int(added) - 1);
            m_items = next.mid(0, added) + m_items;
            endInsertRows();
        }
        for (qsizetype i = added; i < next.size(); ++i) {
            if (m_items[i] == next[i])
                continue;
            m_items[i] = next[i];
            emit dataChanged(index(int(i), 0), index(int(i), columnCount() - 1));
        }
        m_items = next; // share the caller's list again
    }

private:
    QList<Item> m_items;
};

} // namespace hv
