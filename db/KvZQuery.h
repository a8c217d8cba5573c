#pragma once
// The queries the forms use on the primary connection. They add the automatic key field:
// while open, a result with a field "Id" gets the driver property KeyFields = "Id" unless
// KeyFields was given; closing removes what was set that way.
#include "db/KvQuery.h"

class TKvZQuery : public TKvQuery {
public:
    using TKvQuery::TKvQuery;

    void Open() override;
    void Close() override;

private:
    bool m_autoKeyFields = false;
};

// The same query for results that are only read (every query of this program is).
class TKvZReadOnlyQuery : public TKvZQuery {
public:
    using TKvZQuery::TKvZQuery;
};
