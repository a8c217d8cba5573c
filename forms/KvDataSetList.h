/*
 * Keeps data set pointers in the order they were added, for forms that act on several data sets
 * together. Duplicates and null pointers are stored as given. The index-based members expect an
 * index in 0..Count()-1.
 */
#pragma once
// A list of data sets that does not own them.
#include "forms/KvDataSetIntf.h"

#include <QList>

#include <initializer_list>

class TKvDataSetList {
public:
    TKvDataSetList() = default;

    void Add(TKvDataSetIntf *dataSet) { m_items.append(dataSet); }
    void Add(std::initializer_list<TKvDataSetIntf *> dataSets);
    void Add(const QList<TKvDataSetIntf *> &dataSets);
    void Delete(int index);
    // Removes every occurrence.
    void Delete(TKvDataSetIntf *dataSet);
    void Delete(const QList<TKvDataSetIntf *> &dataSets);
    void Clear() { m_items.clear(); }

    TKvDataSetIntf *Item(int index) const { return m_items.at(index); }
    // Replaces the pointer in place and leaves the data set it held untouched.
    void SetItem(int index, TKvDataSetIntf *dataSet) { m_items[index] = dataSet; }
    int Count() const { return int(m_items.size()); }
    const QList<TKvDataSetIntf *> &Items() const { return m_items; }

private:
    QList<TKvDataSetIntf *> m_items;
};
