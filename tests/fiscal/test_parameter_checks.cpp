// The parameter checks in their order, and the state list they rely on.
#include "fiscal/ParameterChecks.h"
#include "fiscal/SqlPieces.h"
#include "util/Exceptions.h"

#include <QtTest>

// Lets the enum go into a test-data column and come back out through QFETCH; without it
// QTest::addColumn<TExportField> cannot store the value.
Q_DECLARE_METATYPE(TExportField)

class TestParameterChecks : public QObject {
    Q_OBJECT

private slots:
    void ordem_data()
    {
        // clang-format off
        QTest::addColumn<QString>("ini");
        // Each row gives the raw text of both dates, the CNPJ as typed and the combo index of the
        // state. It also gives the field expected to take the focus and the expected message.
        QTest::addColumn<QString>("fim");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<int>("uf");
        QTest::addColumn<TExportField>("campo");
        QTest::addColumn<QString>("mensagem"); // as the error display shows it; empty: passes

        // The tests treat this masked number as a valid CNPJ. Changing its last character, as in
        // the "CNPJ invalid" row, makes it fail.
        const QString ok = QStringLiteral("12.345.678/0001-95");
        // With every field wrong only one failure comes back, the first check's. So the initial
        // date is checked before anything else.
        QTest::newRow("everything missing") << "" << "" << "" << 0 << TExportField::DataInicial
                                            << "O campo 'Data inicial' não pode ficar em branco.";
        QTest::newRow("final date missing") << "01/03/2031" << "" << "" << 0 << TExportField::DataFinal
                                            << "O campo 'Data final' não pode ficar em branco.";
        // Blanks yield no date: the same check as an empty field, never an empty date in the statement.
        QTest::newRow("initial date of blanks") << "   " << "31/03/2031" << ok << 26 << TExportField::DataInicial
                                                << "O campo 'Data inicial' não pode ficar em branco.";
        // The text is not empty, yet QDate::fromString gives no date for it, and the expected
        // message is the blank-field one.
        QTest::newRow("final date of blanks") << "01/03/2031" << " " << ok << 26 << TExportField::DataFinal
                                              << "O campo 'Data final' não pode ficar em branco.";
        QTest::newRow("text but no date") << "01/03/2031" << "  /  /    " << ok << 26 << TExportField::DataFinal
                                          << "O campo 'Data final' não pode ficar em branco.";
        // The CNPJ and UF are also blank here, but the reversed period is reported, with the focus
        // on the initial date. So the period is checked before the CNPJ.
        QTest::newRow("period reversed before CNPJ") << "02/03/2031" << "01/03/2031" << "" << 0 << TExportField::DataInicial
                                                     << "Período inválido.";
        QTest::newRow("CNPJ missing") << "01/03/2031" << "01/03/2031" << "" << 0 << TExportField::CNPJ
                                      << "O campo 'CNPJ' não pode ficar em branco.";
        // The message shows the number without its mask. Field None means no control is chosen for
        // the focus.
        QTest::newRow("CNPJ invalid, focus stays") << "01/03/2031" << "31/03/2031" << "12.345.678/0001-90" << 0
                                                   << TExportField::None << "Número de CNPJ inválido: 12345678000190.";
        // Index 0 is the empty first item of the state list, which counts as blank.
        QTest::newRow("UF empty item") << "01/03/2031" << "31/03/2031" << ok << 0 << TExportField::UF
                                       << "O campo 'UF' não pode ficar em branco.";
        // Index -1, no item selected at all, is not treated as blank and passes.
        QTest::newRow("UF never chosen passes") << "01/03/2031" << "31/03/2031" << ok << -1 << TExportField::None << "";
        QTest::newRow("bare CNPJ, a state") << "01/03/2031" << "31/03/2031" << "12345678000195" << 26 << TExportField::None << "";
        // An alphanumeric CNPJ, masked or not, in either case; the message names it in capitals.
        QTest::newRow("alphanumeric CNPJ") << "01/03/2031" << "31/03/2031" << "12ABC34501DE35" << 26 << TExportField::None << "";
        QTest::newRow("alphanumeric CNPJ, masked, lower case") << "01/03/2031" << "31/03/2031" << "12.abc.345/01de-35" << 26
                                                               << TExportField::None << "";
        // The lower-case, masked input is echoed with its mask removed and its letters
        // upper-cased.
        QTest::newRow("alphanumeric CNPJ invalid") << "01/03/2031" << "31/03/2031" << "12.abc.345/01de-36" << 26
                                                   << TExportField::None << "Número de CNPJ inválido: 12ABC34501DE36.";
        // clang-format on
    }

    void ordem()
    {
        QFETCH(QString, ini);
        QFETCH(QString, fim);
        QFETCH(QString, cnpj);
        QFETCH(int, uf);
        QFETCH(TExportField, campo);
        QFETCH(QString, mensagem);
        TExportCheckInput in;
        in.DataInicialText = ini;
        in.DataFinalText = fim;
        // Both the text and the parsed date go into the input, so the check can tell blank text
        // from text that is not a date. fromString returns an invalid QDate for blanks and for "
        // /  /    ".
        in.DataInicial = QDate::fromString(ini, QStringLiteral("dd/MM/yyyy"));
        in.DataFinal = QDate::fromString(fim, QStringLiteral("dd/MM/yyyy"));
        in.CNPJ = cnpj;
        in.UFIndex = uf;
        const auto failure = VerificarParametrosExportacao(in);
        // A failure must come back exactly when the row expects a message; an empty message means
        // the parameters pass.
        QCOMPARE(failure.has_value(), !mensagem.isEmpty());
        if (failure) {
            // The message is compared after ErrorDisplayText, so the row holds what the user reads
            // rather than the raw failure text.
            QCOMPARE(ErrorDisplayText(failure->Message), mensagem);
            QCOMPARE(failure->Field, campo);
        }
    }

    void estados()
    {
        // The list is taken by reference, so the same list is read for every check below.
        const QStringList &items = UFItems();
        // There are 28 items with an empty first one, which is why the state combo index 0 means
        // no state.
        QCOMPARE(items.size(), 28);
        QVERIFY(items.first().isEmpty());
        QCOMPARE(items.at(4), QStringLiteral("AP - AMAPÁ"));
        QCOMPARE(items.at(26), QStringLiteral("SP - SÃO PAULO"));
        QCOMPARE(items.last(), QStringLiteral("TO - TOCANTINS"));
        // The lookup ignores case: "sp" finds the same index 26 that holds "SP - SÃO PAULO".
        QCOMPARE(UFIndexOfSigla(QStringLiteral("sp")), 26);
        QCOMPARE(UFIndexOfSigla(QStringLiteral("RO")), 21);
        QCOMPARE(UFIndexOfSigla(QStringLiteral("XX")), -1);
        // Only the two-letter code matches; a piece of a state's name gives -1, like an unknown
        // code.
        QCOMPARE(UFIndexOfSigla(QStringLiteral("SÃO")), -1);
    }

    // A period read in parts: every day once, in order, the longer parts first.
    void periodoEmPartes_data()
    {
        QTest::addColumn<QDate>("inicial");
        QTest::addColumn<QDate>("final_");
        QTest::addColumn<int>("partes");
        QTest::addColumn<QString>("esperado");
        // 31 days in 3 parts leave one day over, which goes to the first part: 11, 10 and 10 days.
        QTest::newRow("march in 3") << QDate(2032, 3, 1) << QDate(2032, 3, 31) << 3
                                    << QStringLiteral("01/03-11/03 12/03-21/03 22/03-31/03");
        // The 29 days of a leap February split as 15 and 14, the longer part first.
        QTest::newRow("leap february in 2")
            << QDate(2032, 2, 1) << QDate(2032, 2, 29) << 2 << QStringLiteral("01/02-15/02 16/02-29/02");
        // Four days crossing the new year split 2 and 2, with no break at the year boundary.
        QTest::newRow("across the year") << QDate(2031, 12, 30) << QDate(2032, 1, 2) << 2
                                         << QStringLiteral("30/12-31/12 01/01-02/01");
        // Two days asked in 5 parts give only two one-day parts; no empty part is produced.
        QTest::newRow("more parts than days")
            << QDate(2032, 3, 1) << QDate(2032, 3, 2) << 5 << QStringLiteral("01/03-01/03 02/03-02/03");
        QTest::newRow("one day") << QDate(2032, 3, 1) << QDate(2032, 3, 1) << 3 << QStringLiteral("01/03-01/03");
        QTest::newRow("one part") << QDate(2032, 3, 1) << QDate(2032, 3, 31) << 1 << QStringLiteral("01/03-31/03");
        // A reversed period yields no parts, so the joined text is empty.
        QTest::newRow("final before inicial") << QDate(2032, 3, 2) << QDate(2032, 3, 1) << 3 << QString();
    }

    void periodoEmPartes()
    {
        QFETCH(QDate, inicial);
        QFETCH(QDate, final_);
        QFETCH(int, partes);
        QFETCH(QString, esperado);
        QStringList got;
        // Each part is printed as "dd/MM-dd/MM" and the parts are joined with spaces, so order,
        // overlaps and gaps all show in one string.
        for (const TPeriodPart &p : SplitPeriodByDays(inicial, final_, partes))
            got << p.Inicial.toString(QStringLiteral("dd/MM")) + u'-' + p.Final.toString(QStringLiteral("dd/MM"));
        QCOMPARE(got.join(u' '), esperado);
    }
};

QTEST_GUILESS_MAIN(TestParameterChecks)
#include "test_parameter_checks.moc"
