/*
 * The list owns each link through a unique_ptr. Add returns a raw pointer that stays valid until
 * that link is deleted or replaced, or until the list is cleared.
 */
#include "forms/KvPageLink.h"

TKvPageLink *TKvPageLinkList::Add()
{
    m_items.push_back(std::make_unique<TKvPageLink>());
    return m_items.back().get();
}

TKvPageLink *TKvPageLinkList::Add(TKvJvWizardPage *page, const QList<TKvDataSetIntf *> &dataSets,
                                  TKvPageActions actions)
{
    TKvPageLink *link = Add();
    link->SetPage(page);
    link->SetActions(actions);
    link->DataSets().Add(dataSets);
    return link;
}

void TKvPageLinkList::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
}

void TKvPageLinkList::Clear()
{
    while (!m_items.empty())
        m_items.pop_back();
}
