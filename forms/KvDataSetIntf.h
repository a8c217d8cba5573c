#pragma once
// What the base forms need of a data set: its state, and opening, closing, posting and
// cancelling. The data sets that wizard pages bind implement it; the forms never own them.
#include "db/KvDataSet.h"

#include <QString>

class TKvDataSetIntf {
public:
    virtual ~TKvDataSetIntf() = default;

    virtual TKvDataSetState State() const = 0;
    // Pending changes in the record being edited or inserted.
    virtual bool Modified() const = 0;
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void Post() = 0;
    virtual void Cancel() = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Last() = 0;
    // Deletes the current row.
    virtual void Delete() = 0;

    // Data-aware controls stop following the data set while it is worked on in bulk.
    virtual void DisableControls() {}
    virtual void EnableControls() {}

    // A data set built from table metadata can be reopened with a filter; others cannot.
    virtual bool HasMetadata() const { return false; }
    virtual void SetMetadataFilter(const QString &) {}

    bool Active() const { return State() != TKvDataSetState::dsInactive; }
    bool IsEditing() const
    {
        const TKvDataSetState s = State();
        return s == TKvDataSetState::dsEdit || s == TKvDataSetState::dsInsert;
    }
};
