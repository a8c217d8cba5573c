/*
 * Appends data set pointers and removes them by index or by pointer, never deleting the data sets;
 * removing a whole list repeats the by-pointer removal for each entry.
 */
#include "forms/KvDataSetList.h"

void TKvDataSetList::Add(std::initializer_list<TKvDataSetIntf *> dataSets)
{
    for (TKvDataSetIntf *d : dataSets)
        m_items.append(d);
}

void TKvDataSetList::Add(const QList<TKvDataSetIntf *> &dataSets)
{
    m_items.append(dataSets);
}

void TKvDataSetList::Delete(int index)
{
    m_items.removeAt(index);
}

void TKvDataSetList::Delete(TKvDataSetIntf *dataSet)
{
    // Scanning from the end keeps the indices not yet visited valid after each removeAt, so a
    // pointer added twice leaves no copy behind.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (m_items.at(i) == dataSet)
            m_items.removeAt(i);
}

void TKvDataSetList::Delete(const QList<TKvDataSetIntf *> &dataSets)
{
    for (TKvDataSetIntf *d : dataSets)
        Delete(d);
}
