#pragma once
// Lets the base forms bind an updatable data set to wizard pages: entering a page opens it
// through its own Open (loading from the database), leaving posts it through the generated
// statements, and Filtrar reopens it with the metadata's filter. Parented to a form, the form's
// VerificarSalvar finds it; the data set itself is not owned.
#include "db/KvZDataSet.h"
#include "forms/KvDataSetIntf.h"

#include <QObject>

class TKvZDataSetBinding : public QObject, public TKvDataSetIntf {
public:
    explicit TKvZDataSetBinding(TKvZDataSet &dataSet, QObject *parent = nullptr) : QObject(parent), m_ds(dataSet) {}

    TKvZDataSet &DataSet() const { return m_ds; }

    TKvDataSetState State() const override { return m_ds.State(); }
    bool Modified() const override { return m_ds.Modified(); }
    void Open() override { m_ds.Open(); }
    void Close() override { m_ds.Close(); }
    void Post() override { m_ds.Post(); }
    void Cancel() override { m_ds.Cancel(); }
    bool IsEmpty() const override { return m_ds.IsEmpty(); }
    void Last() override { m_ds.Last(); }
    void Delete() override { m_ds.Delete(); }
    void DisableControls() override { m_ds.DisableControls(); }
    void EnableControls() override { m_ds.EnableControls(); }
    bool HasMetadata() const override { return true; }
    void SetMetadataFilter(const QString &filter) override { m_ds.Metadata().Filter = filter; }

private:
    TKvZDataSet &m_ds;
};
