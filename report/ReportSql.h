#pragma once
// The statements of the demonstrative report, piece by piece as the issuing system's database
// expects them. The dates go into the text; the filters are the macros &CNPJ, &UFSigla,
// &AgenciaEmitenteCodigo, &CSTBPe and &UFSigla_RO, set to literals or NULL. incluirIbsCbs also selects the
// IBS and CBS of each ticket, from the message its ICMS is read from.
#include <QDate>
#include <QString>
#include <QStringList>

// Who reads the values a ticket's message holds: the server, each with its ExtractValue as the
// issuing system's own statements read them, or the program, from the message selected once
// (then the tax situation filter is the program's too, and the statements' message column is
// Mensagem, or BPeOriginal_XML for the replacements outside the month).
enum class TValoresDaMensagem { Servidor, Programa };

// Every ticket boarding in the period, whatever its status.
QString SqlRelatorioPorEmbarque(const QDate &inicial, const QDate &final_, bool incluirIbsCbs = false,
                                TValoresDaMensagem valores = TValoresDaMensagem::Servidor);
// The five statements of the emission date, in the order their rows are appended: regular
// tickets, replacements within and outside the month, cancellations within and outside it.
QStringList SqlRelatorioPorEmissao(const QDate &inicial, const QDate &final_, bool incluirIbsCbs = false,
                                   TValoresDaMensagem valores = TValoresDaMensagem::Servidor);
// The first of them, the regular tickets: most of the run's rows.
QString SqlRelatorioRegulares(const QDate &inicial, const QDate &final_, bool incluirIbsCbs = false,
                              TValoresDaMensagem valores = TValoresDaMensagem::Servidor);
