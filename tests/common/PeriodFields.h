#pragma once
// The period, CNPJ and state fields of a parameter page (the export's and the report's), set
// without passing through them, so that no exit handler runs.
#include "controls/KvComboBox.h"
#include "controls/KvDateTimePicker.h"
#include "controls/KvEdit.h"

#include <QDate>
#include <QString>

struct TCampos {
    QDate inicial, final_;
    QString cnpj;
    int uf = -1;
};

template <class TForm>
void Preencher(TForm *f, const TCampos &c)
{
    f->edtDataRegistro_Inicial->SetDate(c.inicial);
    f->edtDataRegistro_Final->SetDate(c.final_);
    f->edtCNPJ->setText(c.cnpj);
    f->cbxUF->SetItemIndex(c.uf);
}
