/*
 * Sets KeyFields to "Id" after opening when the result has an Id field and no KeyFields, and on
 * close removes only what it set itself.
 */
#include "db/KvZQuery.h"

void TKvZQuery::Open()
{
    TKvQuery::Open();
    m_autoKeyFields = false;
    if (FindField(QStringLiteral("Id")) && Property(QStringLiteral("KeyFields")).isEmpty()) {
        SetProperty(QStringLiteral("KeyFields"), QStringLiteral("Id"));
        m_autoKeyFields = true;
    }
}

void TKvZQuery::Close()
{
    TKvQuery::Close();
    if (m_autoKeyFields) {
        RemoveProperty(QStringLiteral("KeyFields"));
        m_autoKeyFields = false;
    }
}
