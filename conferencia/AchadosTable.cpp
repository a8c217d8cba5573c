/*
 * Serves the findings as a report table. Each column's caption and width come from one fixed list,
 * and each cell's text comes from the finding at that row, with invalid dates shown as empty text.
 * AchadosTexto works on any report table: it writes the captions, then each row, as tab-separated
 * lines.
 */
#include "conferencia/AchadosTable.h"

#include <functional>
#include <iterator>

namespace {

struct TColuna {
    const char *Titulo;
    int Largura;
};
// The position in this list is the column index that DisplayText switches on and that
// kAchadoEmissao (5) and kAchadoEmbarque (6) name, so reordering it moves those columns too.
const TColuna kColunas[] = {
    {"Gravidade", 11}, {"Verificação", 28}, {"Chave de acesso", 45}, {"Série", 6},        {"Número", 20},
    {"Emissão", 17},   {"Embarque", 17},    {"Situação", 20},        {"O que fazer", 80},
};

QString DataHora(const QDateTime &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString();
}

} // namespace

int TAchadosTable::ColumnCount() const
{
    return int(std::size(kColunas));
}

QString TAchadosTable::Caption(int column) const
{
    return QString::fromUtf8(kColunas[column].Titulo);
}

int TAchadosTable::DisplayWidth(int column) const
{
    return kColunas[column].Largura;
}

QString TAchadosTable::DisplayText(qint64 row, int column) const
{
    const TAchado &a = m_achados.at(row);
    switch (column) {
    case 0: return GravidadeTexto(a.Gravidade);
    case 1: return VerificacaoNome(a.Verificacao);
    case 2: return a.ChaveAcesso;
    case 3: return a.Serie;
    case 4: return a.Numero;
    case 5: return DataHora(a.Emissao);
    case 6: return DataHora(a.Embarque);
    case 7: return a.Situacao;
    case 8: return a.Texto;
    }
    return QString();
}

QString AchadosTexto(const TReportTable &table)
{
    QString text;
    const auto linha = [&](const std::function<QString(int)> &celula) {
        for (int c = 0; c < table.ColumnCount(); ++c) {
            if (c > 0)
                text += u'\t';
            // A tab or line end inside a cell would break the line apart.
            QString s = celula(c);
            // For example, "Linha 1\nLinha 2" is written as "Linha 1 Linha 2". This keeps each
            // finding on exactly one line.
            s.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
            text += s;
        }
        text += u'\n';
    };
    linha([&](int c) { return table.Caption(c); });
    for (qint64 r = 0; r < table.RowCount(); ++r)
        linha([&](int c) { return table.DisplayText(r, c); });
    return text;
}
