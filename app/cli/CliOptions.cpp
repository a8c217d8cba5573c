/*
 * Turns the argument lists of the exportar, relatorio and conferir commands into their option
 * structs. Each Parse function first lets ReadOptions screen the raw arguments and load them into
 * a QCommandLineParser, then reads each option through small helpers that throw TUsageError on bad
 * input. The Parse function catches that error and returns a Usage result, so a bad option never
 * leaves as an exception; --help gives a Help result, and success gives Run with out filled in.
 * CheckCliPeriod works differently: it raises its failure instead of returning it.
 */
#include "app/cli/CliOptions.h"

#include "db/KvPartedRead.h"
#include "fiscal/ParameterChecks.h"
#include "util/Exceptions.h"
#include "util/StrUtils.h"

#include <QCommandLineParser>

// Usage texts printed for --help and after a usage error; the options they describe are the ones
// each Parse function hands to ReadOptions.
const char *const kUsoExportar =
    "Uso: tarpon-cli exportar --tipo emissao|embarque --inicio DATA --fim DATA --cnpj CNPJ\n"
    "                         [--uf UF] [--chave CHAVE] --pasta PASTA\n"
    "                         [--layout Talvik|Domínio|Distribuição] [--zip] [--conexoes N]\n"
    "                         [--compressao] [--config ARQUIVO]\n"
    "\n"
    "  --tipo     emissao (data de emissão) ou embarque (data de embarque)\n"
    "  --inicio   data inicial, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --fim      data final, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --cnpj     CNPJ da empresa, com ou sem máscara\n"
    "  --uf       sigla do estado (sem ela, todos os estados)\n"
    "  --chave    chave de acesso de um único BP-e (espaços nas pontas ignorados, letras em\n"
    "             maiúsculas ou minúsculas)\n"
    "  --pasta    pasta raiz da exportação (criada se não existir)\n"
    "  --layout   layout de gravação só desta execução (padrão: o do Tarpon.ini)\n"
    "  --zip      um arquivo ZIP por empresa na pasta, com manifesto.csv e resumo.txt\n"
    "  --conexoes conexões lidas ao mesmo tempo só desta execução, de 1 a 8; 1 lê uma consulta após\n"
    "             a outra (padrão: SQLConexoesParalelas do Tarpon.ini, 3 quando não há)\n"
    "  --compressao comprime o protocolo do banco de dados só desta execução (para um link lento;\n"
    "             padrão: SQLCompressao do Tarpon.ini, desligada quando não há)\n"
    "  --config   arquivo de configuração (padrão: Tarpon.ini ao lado do programa)\n";

const char *const kUsoRelatorio =
    "Uso: tarpon-cli relatorio --tipo emissao|embarque --inicio DATA --fim DATA --cnpj CNPJ --uf UF\n"
    "                          [--agencia CODIGO] [--cst CST] [--somente-ro] --saida ARQUIVO\n"
    "                          [--ibscbs] [--conexoes N] [--compressao] [--config ARQUIVO]\n"
    "\n"
    "  --tipo        emissao (data de emissão) ou embarque (data de embarque)\n"
    "  --inicio      data inicial, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --fim         data final, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --cnpj        CNPJ da empresa, com ou sem máscara\n"
    "  --uf          sigla do estado\n"
    "  --agencia     código da agência emitente (completado com zeros até 4 dígitos)\n"
    "  --cst         situação tributária (CST) do ICMS\n"
    "  --somente-ro  apenas BP-e estadual de Rondônia (origem e destino em RO; exige --uf RO)\n"
    "  --ibscbs      inclui as colunas de IBS e CBS e os seus totais\n"
    "  --conexoes    conexões lidas ao mesmo tempo só desta execução, de 1 a 8; 1 lê uma consulta\n"
    "                após a outra (padrão: SQLConexoesParalelas do Tarpon.ini, 3 quando não há)\n"
    "  --compressao  comprime o protocolo do banco de dados só desta execução (para um link\n"
    "                lento; padrão: SQLCompressao do Tarpon.ini, desligada quando não há)\n"
    "  --saida       arquivo do resultado; a extensão escolhe o formato. Com - os registros vão\n"
    "                para a saída padrão, separados por tabulação, e os totais para a saída de erro\n"
    "  --config      arquivo de configuração (padrão: Tarpon.ini ao lado do programa)\n";

const char *const kUsoConferir =
    "Uso: tarpon-cli conferir --inicio DATA --fim DATA [--cnpj CNPJ] [--uf UF] [--resumo]\n"
    "                         --saida ARQUIVO|- [--conexoes N] [--config ARQUIVO]\n"
    "\n"
    "Confere os BP-e emitidos no período antes de enviar o mês ao contador: BP-e sem autorização,\n"
    "contingência, falhas na numeração, eventos fora do prazo, situações sem evento, documentos\n"
    "guardados com defeito e IBS/CBS ausente.\n"
    "\n"
    "  --inicio   data inicial, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --fim      data final, DD/MM/AAAA ou AAAA-MM-DD\n"
    "  --cnpj     CNPJ da empresa, com ou sem máscara (sem ele, todas as empresas)\n"
    "  --uf       sigla do estado (sem ela, todos os estados)\n"
    "  --saida    arquivo do resultado; a extensão escolhe o formato. Com - os achados vão para a\n"
    "             saída padrão, separados por tabulação, com uma linha de cabeçalho\n"
    "  --resumo   grava o resumo fiscal para o contador em vez dos achados: ICMS por CST, CFOP e\n"
    "             alíquota, BP-e cancelados e substituídos, IBS/CBS e a conciliação com o\n"
    "             relatório. --saida aceita - , .txt ou .csv (as tabelas uma após a outra) ou\n"
    "             .xlsx (uma planilha por tabela)\n"
    "  --conexoes conexões lidas ao mesmo tempo só desta execução, de 1 a 8; 1 lê o período de uma\n"
    "             vez (padrão: SQLConexoesParalelas do Tarpon.ini, 3 quando não há)\n"
    "  --config   arquivo de configuração (padrão: Tarpon.ini ao lado do programa)\n"
    "\n"
    "Código de saída: 0 sem achados de gravidade \"Erro\", 1 com algum, 2 quando a conferência não\n"
    "pôde ser feita (opção ou data inválida, banco de dados inacessível, arquivo que não pôde ser\n"
    "gravado).\n";

namespace {

// Thrown by the helpers below and caught only inside the three Parse functions, which turn it into
// a Usage result.
struct TUsageError {
    QString message;
};

// Only these two exact arguments count, so "--help=1" is not taken as help.
bool IsHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

// Reads args with QCommandLineParser, its messages replaced by ours. Returns false for --help.
// An option given as "--name value" never takes the next option as its value; "--name=--x"
// still can.
bool ReadOptions(const QStringList &args, const QStringList &valued, const QStringList &flags,
                 QCommandLineParser &parser)
{
    // Help wins over everything else, even where another option's value would stand: "--cnpj -h"
    // shows help rather than taking -h as the CNPJ.
    for (const QString &a : args)
        if (IsHelp(a))
            return false;
    // Walks the arguments in the same pairs the parser will form; arguments that do not start with
    // "--" or that contain "=" are passed over.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (!a.startsWith(QLatin1String("--")) || a.contains(u'='))
            continue;
        // A value is missing when the option is last or is followed by a double-dash argument:
        // "--cnpj --uf RO" fails with "falta o valor de --cnpj", while "--cnpj -1" keeps -1 as the
        // value.
        if (valued.contains(a.mid(2)) && (i + 1 == args.size() || args.at(i + 1).startsWith(QLatin1String("--"))))
            throw TUsageError{QStringLiteral("falta o valor de %1").arg(a)};
        // Consumes the value so that the scan stays aligned with the option positions.
        if (valued.contains(a.mid(2)))
            ++i;
    }
    // Lets a single dash introduce a long option, so "-tipo emissao" is read as --tipo.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options after a stray argument are still parsed and checked, and the stray argument itself
    // is reported after parsing.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // Valued options are registered with a value name; flags get none, so the parser rejects
    // "--zip=1", and that error is reworded below.
    for (const QString &name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("valor")));
    for (const QString &name : flags)
        parser.addOption(QCommandLineOption(name));
    // The parser takes the program's name from the first argument.
    if (!parser.parse(QStringList{QStringLiteral("tarpon-cli")} + args)) {
        // Only the first unknown name is reported. The parser gives names without dashes, so the
        // dash count is recovered from the arguments: "-foo=1" reports "-foo", while "--foo"
        // reports "--foo".
        if (!parser.unknownOptionNames().isEmpty()) {
            const QString name = parser.unknownOptionNames().first();
            QString given = QStringLiteral("--") + name;
            for (const QString &a : args)
                if (a.section(u'=', 0, 0) == u'-' + name)
                    given = u'-' + name;
            throw TUsageError{QStringLiteral("opção desconhecida: %1").arg(given)};
        }
        // A flag given a value with "=" is reported in these words, e.g. "--zip=sim" gives "--zip
        // não recebe valor".
        for (const QString &a : args) {
            const QString name = a.section(u'=', 0, 0).mid(2);
            if (a.startsWith(QLatin1String("--")) && a.contains(u'=') && flags.contains(name))
                throw TUsageError{QStringLiteral("--%1 não recebe valor").arg(name)};
        }
        // Any other parse failure keeps QCommandLineParser's own message.
        throw TUsageError{parser.errorText()};
    }
    // Only the first leftover argument is named, e.g. a stray "foo" gives "argumento inesperado:
    // foo".
    if (!parser.positionalArguments().isEmpty())
        throw TUsageError{QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first())};
    // A valued option is repeated when the parser holds two values for it. Flags hold no values,
    // so their exact "--name" occurrences are counted instead: "--zip --zip" fails with "opção
    // repetida: --zip".
    for (const QString &name : valued + flags)
        if (parser.values(name).size() > 1 || (flags.contains(name) && args.count(QStringLiteral("--") + name) > 1))
            throw TUsageError{QStringLiteral("opção repetida: --%1").arg(name)};
    return true;
}

// Only exportar and relatorio call this; conferir neither registers nor reads --tipo.
TTipoPeriodo Tipo(const QCommandLineParser &p)
{
    if (!p.isSet(QStringLiteral("tipo")))
        throw TUsageError{QStringLiteral("falta --tipo")};
    // Compared in lower case, with or without the accent, so "EMBARQUE" and "Emissão" are both
    // accepted; the error quotes the lower-cased text.
    const QString tipo = p.value(QStringLiteral("tipo")).toLower();
    if (tipo == QLatin1String("emissao") || tipo == QStringLiteral("emissão"))
        return TTipoPeriodo::Emissao;
    if (tipo == QLatin1String("embarque"))
        return TTipoPeriodo::Embarque;
    throw TUsageError{QStringLiteral("tipo inválido: %1").arg(tipo)};
}

// A date of blanks is no date: the parameter checks report it as an empty field.
QDate Data(const QCommandLineParser &p, const QString &name, QString &text)
{
    // text receives the value as given, which is empty when the option is absent, and is cleared
    // when the value is only blanks.
    text = p.value(name);
    if (text.trimmed().isEmpty()) {
        text.clear();
        return QDate();
    }
    // The formats are tried in order; a value valid in neither, such as "31/02/2024" or
    // "2024/02/01", is a usage error that names the option.
    for (const char *fmt : {"dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(text, QLatin1String(fmt));
        if (d.isValid())
            return d;
    }
    throw TUsageError{QStringLiteral("data inválida em --%1: %2").arg(name, text)};
}

// An empty --uf is the window's empty first item: the UF check refuses it.
int UFIndex(const QCommandLineParser &p)
{
    const QString uf = p.value(QStringLiteral("uf"));
    // A blank value maps to index 0; otherwise the sigla is looked up, and a negative index means
    // the list lacks it.
    const int index = uf.trimmed().isEmpty() ? 0 : UFIndexOfSigla(uf);
    if (index < 0)
        throw TUsageError{QStringLiteral("UF desconhecida: %1").arg(uf)};
    return index;
}

// A whole number from 1 to the sessions a run may open; anything else is a usage error.
std::optional<int> Conexoes(const QCommandLineParser &p)
{
    // Returns nullopt rather than a default so the caller can tell absence from an explicit value.
    if (!p.isSet(QStringLiteral("conexoes")))
        return std::nullopt;
    // Blanks around the number are ignored, so " 3 " gives 3, but the message quotes the untrimmed
    // value; "0", "abc" or anything above kKvMaxSessoes fails.
    const QString text = p.value(QStringLiteral("conexoes")).trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < 1 || n > kKvMaxSessoes)
        throw TUsageError{QStringLiteral("número de conexões inválido em --conexoes: %1 (use de 1 a %2)")
                              .arg(p.value(QStringLiteral("conexoes")))
                              .arg(kKvMaxSessoes)};
    return n;
}

// The period, the output and the state, as the report and the check both take them.
struct TPeriodoSaidaUF {
    // Invalid QDates when the option was blank or absent.
    QDate Inicio, Fim;
    // As Data left them: empty for blank or absent dates, which is how the period checks recognise
    // an empty field.
    QString InicioText, FimText;
    QString Saida;
    bool ComUF = false; // --uf given
    // 0 both without --uf and with a blank one; ComUF tells the two apart.
    int UFIndex = 0;
    // First two characters of the UF list item; stays empty without --uf.
    QString UFSigla;
};

// The checks run in this order, so a bad date is reported before a missing --saida, and a missing
// --saida before an unknown --uf.
TPeriodoSaidaUF PeriodoSaidaUF(const QCommandLineParser &p)
{
    TPeriodoSaidaUF o;
    o.Inicio = Data(p, QStringLiteral("inicio"), o.InicioText);
    o.Fim = Data(p, QStringLiteral("fim"), o.FimText);
    o.Saida = p.value(QStringLiteral("saida"));
    if (o.Saida.isEmpty())
        throw TUsageError{QStringLiteral("falta --saida")};
    if (p.isSet(QStringLiteral("uf"))) {
        o.ComUF = true;
        o.UFIndex = UFIndex(p);
        // Keeps only the first two characters of the list item, whereas ParseExportar stores the
        // whole item in Params.UF.
        o.UFSigla = UFItems().at(o.UFIndex).left(2);
    }
    return o;
}

TCliParseResult Usage(const TUsageError &e)
{
    return {TCliParseStatus::Usage, e.message};
}

} // namespace

// Fills out as it goes, so on a Help or Usage result out may be partly set; only a Run result
// leaves it complete.
TCliParseResult ParseExportar(const QStringList &args, TCliExportar &out)
{
    try {
        QCommandLineParser p;
        // --help anywhere returns Help, with an empty message, before any option is read.
        if (!ReadOptions(args,
                         {"tipo", "inicio", "fim", "cnpj", "uf", "chave", "pasta", "layout", "conexoes", "config"},
                         {"zip", "compressao"}, p))
            return {TCliParseStatus::Help, {}};
        // Errors surface in this order: tipo, the two dates, pasta, uf, layout, then conexoes.
        out.Params.TipoPeriodo = Tipo(p);
        out.Params.DataInicial = Data(p, QStringLiteral("inicio"), out.InicioText);
        out.Params.DataFinal = Data(p, QStringLiteral("fim"), out.FimText);
        out.Pasta = p.value(QStringLiteral("pasta"));
        if (out.Pasta.isEmpty())
            throw TUsageError{QStringLiteral("falta --pasta")};
        // Without --uf, UFIndex keeps -1 and Params.UF is left as it was; a blank --uf stores
        // index 0 and the list's first item, which the period checks refuse.
        if (p.isSet(QStringLiteral("uf"))) {
            out.UFIndex = UFIndex(p);
            out.Params.UF = UFItems().at(out.UFIndex);
        }
        if (p.isSet(QStringLiteral("layout"))) {
            const QString layout = p.value(QStringLiteral("layout"));
            // Matched without regard to case, with or without accents, and stored in the accented
            // spelling, so "dominio" becomes "Domínio"; without --layout, Params.Layout is not
            // touched.
            if (layout.compare(QLatin1String("Talvik"), Qt::CaseInsensitive) == 0)
                out.Params.Layout = QStringLiteral("Talvik");
            else if (layout.compare(QStringLiteral("Domínio"), Qt::CaseInsensitive) == 0
                     || layout.compare(QLatin1String("Dominio"), Qt::CaseInsensitive) == 0)
                out.Params.Layout = QStringLiteral("Domínio");
            else if (layout.compare(QStringLiteral("Distribuição"), Qt::CaseInsensitive) == 0
                     || layout.compare(QLatin1String("Distribuicao"), Qt::CaseInsensitive) == 0)
                out.Params.Layout = QStringLiteral("Distribuição");
            else
                throw TUsageError{QStringLiteral("layout desconhecido: %1").arg(layout)};
        }
        // The CNPJ is stored as typed; it is not checked here.
        out.Params.CNPJ = p.value(QStringLiteral("cnpj"));
        out.Params.ChaveAcesso = NormalizeChaveAcesso(p.value(QStringLiteral("chave")));
        out.Params.CompactarPorEmpresa = p.isSet(QStringLiteral("zip"));
        out.Conexoes = Conexoes(p);
        out.Compressao = p.isSet(QStringLiteral("compressao"));
        out.Config = p.value(QStringLiteral("config"));
    } catch (const TUsageError &e) {
        return Usage(e);
    }
    // A default-constructed result has the status Run and no message.
    return {};
}

// Reads tipo first, then the period, the output and the UF through PeriodoSaidaUF, the same helper
// ParseConferir uses.
TCliParseResult ParseRelatorio(const QStringList &args, TCliRelatorio &out)
{
    try {
        QCommandLineParser p;
        if (!ReadOptions(args, {"tipo", "inicio", "fim", "cnpj", "uf", "agencia", "cst", "saida", "conexoes", "config"},
                         {"somente-ro", "ibscbs", "compressao"}, p))
            return {TCliParseStatus::Help, {}};
        out.Params.TipoPeriodo = Tipo(p);
        const TPeriodoSaidaUF o = PeriodoSaidaUF(p);
        out.Params.DataInicial = o.Inicio;
        out.Params.DataFinal = o.Fim;
        out.InicioText = o.InicioText;
        out.FimText = o.FimText;
        out.Saida = o.Saida;
        // Without --uf, UFIndex keeps 0 and Params.UFSigla is not touched.
        if (o.ComUF) {
            out.UFIndex = o.UFIndex;
            out.Params.UFSigla = o.UFSigla;
        }
        if (p.isSet(QStringLiteral("somente-ro"))) {
            // Compared with the sigla taken from --uf, so "--uf SP --somente-ro" is refused.
            if (out.Params.UFSigla != QLatin1String("RO"))
                throw TUsageError{QStringLiteral("--somente-ro exige --uf RO")};
            out.Params.ConsiderarEstadualRO = true;
        }
        out.Params.IncluirIBSCBS = p.isSet(QStringLiteral("ibscbs"));
        if (p.isSet(QStringLiteral("agencia"))) {
            // As the window's field: at most 4 characters, a code of digits zero-filled to 4.
            QString agencia = p.value(QStringLiteral("agencia")).trimmed();
            // The limit applies after trimming: " 123 " has 3 characters and is stored as "0123".
            if (agencia.size() > 4)
                throw TUsageError{QStringLiteral("código de agência com mais de 4 caracteres: %1").arg(agencia)};
            // Codes with non-digits, such as "A1", and an empty value are stored without padding.
            if (!agencia.isEmpty() && IsDigits(agencia))
                agencia = PadZero(agencia, 4);
            out.Params.AgenciaCodigo = agencia;
        }
        if (p.isSet(QStringLiteral("cst"))) {
            out.Params.CSTBPe = p.value(QStringLiteral("cst"));
            // The CST is stored untrimmed and only its length is limited; a value of 19 or more
            // characters fails.
            if (out.Params.CSTBPe.size() > 18)
                throw TUsageError{QStringLiteral("CST com mais de 18 caracteres: %1").arg(out.Params.CSTBPe)};
        }
        out.Params.CNPJ = p.value(QStringLiteral("cnpj"));
        out.Conexoes = Conexoes(p);
        out.Compressao = p.isSet(QStringLiteral("compressao"));
        out.Config = p.value(QStringLiteral("config"));
    } catch (const TUsageError &e) {
        return Usage(e);
    }
    return {};
}

// Conferir takes no --tipo, so the period comes first and a blank --uf is refused here, not left
// to the later checks.
TCliParseResult ParseConferir(const QStringList &args, TCliConferir &out)
{
    try {
        QCommandLineParser p;
        if (!ReadOptions(args, {"inicio", "fim", "cnpj", "uf", "saida", "conexoes", "config"}, {"resumo"}, p))
            return {TCliParseStatus::Help, {}};
        const TPeriodoSaidaUF o = PeriodoSaidaUF(p);
        out.Params.DataInicial = o.Inicio;
        out.Params.DataFinal = o.Fim;
        out.InicioText = o.InicioText;
        out.FimText = o.FimText;
        out.Saida = o.Saida;
        // Every state is no --uf at all; an empty one is a mistake.
        if (o.ComUF && o.UFIndex == 0)
            throw TUsageError{QStringLiteral("falta o valor de --uf")};
        // Assigned even without --uf; the sigla is then empty, which stands for every state.
        out.Params.UFSigla = o.UFSigla;
        out.Resumo = p.isSet(QStringLiteral("resumo"));
        out.Conexoes = Conexoes(p);
        out.Params.CNPJ = p.value(QStringLiteral("cnpj"));
        out.Config = p.value(QStringLiteral("config"));
    } catch (const TUsageError &e) {
        return Usage(e);
    }
    return {};
}

// The typed texts travel with the parsed dates, so a blank date, whose QDate is invalid and whose
// text is empty, is reported as an empty field.
void CheckCliPeriod(const QString &inicioText, const QString &fimText, const QDate &inicio, const QDate &fim,
                    const QString &cnpj, int ufIndex)
{
    TExportCheckInput check;
    check.DataInicialText = inicioText;
    check.DataFinalText = fimText;
    check.DataInicial = inicio;
    check.DataFinal = fim;
    check.CNPJ = cnpj;
    check.UFIndex = ufIndex;
    // An empty optional means every check passed.
    if (const auto failure = VerificarParametrosExportacao(check))
        RaiseError(failure->Message);
}
