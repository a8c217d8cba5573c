#pragma once
// The database settings dialog: the MySQL server, database, port, user and password of the
// current user, tested on a temporary connection before anything is stored, the defaults shared
// by every user ("Definir como padrão"), the statement log file and the recording layout.
#include "forms/uBaseAssMap.h"

class TKvBitBtn;
class TKvComboBox;
class TKvComboEdit;
class TKvEdit;
class TKvPassEdit;

class TFBancoDadosDlg : public TFBaseAssMap {
    Q_OBJECT

public:
    explicit TFBancoDadosDlg(QWidget *owner = nullptr);

    TKvEdit *edtSQLServidor = nullptr;
    TKvEdit *edtSQLBanco = nullptr;
    TKvEdit *edtSQLPorta = nullptr;
    TKvEdit *edtSQLUsuario = nullptr;
    TKvPassEdit *edtSQLSenha = nullptr;
    TKvBitBtn *btnSQLTestar = nullptr;
    TKvComboEdit *edtSQLMonitor = nullptr;
    TKvBitBtn *btnSQLDefinirComoPadrao = nullptr;
    TKvComboBox *cbSQLLayout = nullptr;

    // Handlers; a failure raises to the caller (the buttons show it in the error box).
    void btnSQLTestarClick();
    void btnSQLDefinirComoPadraoClick();
    void edtSQLMonitorButtonClick();

    // The warning shown after OK has stored the settings.
    static QString AvisoProximaVez();

protected:
    void FormCreate();
    void FormShow() override;
    void AssistenteActivePageChanged() override;
    // With the OK result: tests the fields, stores them for the user and warns; a failure is
    // shown and keeps the dialog open with the user's entries. Other results store nothing.
    void FormCloseQuery(bool &canClose) override;

private:
    void CarregarCampos();
    // Opens and closes a temporary connection; raises the server's or client library's error.
    void TestarConexao(const QString &Servidor, const QString &Banco, const QString &Senha, const QString &Usuario,
                       int Porta);
    void TestarConfiguracao();
    int PortaInformada() const;
};

// Shows the settings dialog modally; true exactly when it was closed with OK (the settings then
// have been tested and stored).
bool ConfigurarBancoDados();
