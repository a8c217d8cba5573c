/*
 * A link ties one page to a data-set list and a set of actions. Neither the link nor the list ever
 * deletes the page it points to. Actions are kept as a byte with bit n for action value n, so
 * {paOpen, paPost} is binary 101, which is 5.
 */
#pragma once
// Bindings between wizard pages and data sets: entering a page can open its data sets,
// leaving it can post and close them.
#include "forms/KvDataSetList.h"

#include <QList>

#include <initializer_list>
#include <memory>
#include <vector>

class TKvJvWizardPage;

// The values are bit positions in TKvPageActions, so they must stay below 8 to fit its quint8.
enum TKvPageAction : quint8 { paOpen = 0, paClose = 1, paPost = 2 };

class TKvPageActions {
public:
    constexpr TKvPageActions() = default;
    constexpr TKvPageActions(std::initializer_list<TKvPageAction> actions)
    {
        for (TKvPageAction a : actions)
            m_bits |= quint8(1u << a);
    }
    constexpr bool Contains(TKvPageAction a) const { return (m_bits & (1u << a)) != 0; }
    constexpr quint8 Bits() const { return m_bits; }

private:
    quint8 m_bits = 0;
};

class TKvPageLink {
public:
    TKvJvWizardPage *Page() const { return m_page; }
    void SetPage(TKvJvWizardPage *page) { m_page = page; }
    TKvDataSetList &DataSets() { return m_dataSets; }
    const TKvDataSetList &DataSets() const { return m_dataSets; }
    TKvPageActions Actions() const { return m_actions; }
    void SetActions(TKvPageActions actions) { m_actions = actions; }

private:
    TKvJvWizardPage *m_page = nullptr;
    TKvDataSetList m_dataSets;
    TKvPageActions m_actions;
};

// Owns its links.
class TKvPageLinkList {
public:
    TKvPageLinkList() = default;
    // Copying is deleted because each link is held by a unique_ptr.
    TKvPageLinkList(const TKvPageLinkList &) = delete;
    TKvPageLinkList &operator=(const TKvPageLinkList &) = delete;

    TKvPageLink *Add();
    TKvPageLink *Add(TKvJvWizardPage *page, const QList<TKvDataSetIntf *> &dataSets, TKvPageActions actions);
    void Delete(int index);
    void Clear();

    // at() throws std::out_of_range on a bad index; SetItem and Delete expect an index in [0,
    // Count()).
    TKvPageLink *Item(int index) const { return m_items.at(index).get(); }
    // Replaces (and frees) the link at index.
    void SetItem(int index, std::unique_ptr<TKvPageLink> link) { m_items[index] = std::move(link); }
    int Count() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<TKvPageLink>> m_items;
};
