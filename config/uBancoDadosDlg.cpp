/*
 * Builds the database settings dialog on one wizard page, fills it from ConfigLocal each time it
 * is shown, and writes nothing until a test connection succeeds. Testing, saving as defaults and
 * closing with OK all run TestarConfiguracao first, which reads the fields and opens and closes a
 * temporary connection, so a bad setting raises before any key is written. OK stores the current
 * user's values; "Definir como padrão" stores the shared defaults and leaves the dialog open. On
 * both paths the layout combo writes only the shared default layout. ConfigurarBancoDados runs the
 * dialog modally and deletes it afterwards.
 */
#include "config/uBancoDadosDlg.h"

#include "config/ConfigLocal.h"
#include "controls/ErrorDisplay.h"
#include "controls/KvComboBox.h"
#include "controls/KvComboEdit.h"
#include "controls/KvEdit.h"
#include "controls/KvFont.h"
#include "controls/KvPassEdit.h"
#include "controls/KvStdCtrls.h"
#include "controls/Messages.h"
#include "db/KvZConnection.h"
#include "forms/KvHourglass.h"

#include <QApplication>
#include <QFileDialog>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {

// Gives every field the same label font and places its caption at the top left.
template <class C>
void SetLabel(C *control, const QString &caption)
{
    control->SetLabelFont(KvFormFont(11));
    control->SetLabelPos(poTopLeft);
    control->SetLabelCaption(caption);
}

// Enabled and disabled pictures side by side, as the button edit takes them.
QPixmap TwoStateGlyph(const QIcon &icon)
{
    // The strip is 32 by 16 pixels, one 16-pixel cell per state, cleared to transparent first
    // because a new pixmap's contents are undefined.
    const QSize size(16, 16);
    QPixmap glyph(size.width() * 2, size.height());
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.drawPixmap(0, 0, icon.pixmap(size, QIcon::Normal));
    p.drawPixmap(size.width(), 0, icon.pixmap(size, QIcon::Disabled));
    return glyph;
}

} // namespace

TFBancoDadosDlg::TFBancoDadosDlg(QWidget *owner) : TFBaseAssMap(owner)
{
    setObjectName(QStringLiteral("FBancoDadosDlg"));
    setWindowTitle(QStringLiteral("Configuração do banco de dados"));
    SetBorderStyle(bsDialog);
    resize(388, 312);

    Assistente->SetButtonCaption(bkFinish, QStringLiteral("Ok"));
    Assistente->SetButtonCaption(bkCancel, QStringLiteral("Cancelar"));
    Mapa->resize(130, Mapa->height());
    // Mapa is hidden, so pagMestre fills the dialog.
    Mapa->setVisible(false);

    pagMestre->SetTitle(QStringLiteral("MySQL"));
    pagMestre->SetSubtitle(QStringLiteral("Configuração do banco de dados MySQL principal."));
    // Only OK and Cancel are shown; there is no page to move to.
    pagMestre->SetVisibleButtons({bkFinish, bkCancel});

    edtSQLServidor = new TKvEdit(pagMestre);
    edtSQLServidor->setObjectName(QStringLiteral("edtSQLServidor"));
    edtSQLServidor->setGeometry(15, 85, 130, 21);
    SetLabel(edtSQLServidor, QStringLiteral("Servidor"));

    edtSQLBanco = new TKvEdit(pagMestre);
    edtSQLBanco->setObjectName(QStringLiteral("edtSQLBanco"));
    edtSQLBanco->setGeometry(155, 85, 130, 21);
    SetLabel(edtSQLBanco, QStringLiteral("Banco de dados"));

    edtSQLPorta = new TKvEdit(pagMestre);
    edtSQLPorta->setObjectName(QStringLiteral("edtSQLPorta"));
    edtSQLPorta->setGeometry(295, 85, 80, 21);
    // Integer data type, read back through AsInteger in PortaInformada.
    edtSQLPorta->SetDataType(dtInteger);
    edtSQLPorta->SetAlignment(taRightJustify);
    SetLabel(edtSQLPorta, QStringLiteral("Porta"));

    edtSQLUsuario = new TKvEdit(pagMestre);
    edtSQLUsuario->setObjectName(QStringLiteral("edtSQLUsuario"));
    edtSQLUsuario->setGeometry(15, 135, 130, 21);
    SetLabel(edtSQLUsuario, QStringLiteral("Usuário"));

    edtSQLSenha = new TKvPassEdit(pagMestre);
    edtSQLSenha->setObjectName(QStringLiteral("edtSQLSenha"));
    edtSQLSenha->setGeometry(155, 135, 130, 21);
    SetLabel(edtSQLSenha, QStringLiteral("Senha"));

    btnSQLTestar = new TKvBitBtn(QStringLiteral("Testar"), pagMestre);
    btnSQLTestar->setObjectName(QStringLiteral("btnSQLTestar"));
    btnSQLTestar->setGeometry(295, 133, 80, 25);
    btnSQLTestar->SetGlyph(style()->standardIcon(QStyle::SP_DialogApplyButton));
    // Keeps the button from becoming the dialog's default, so Enter stays on the finish button
    // that AssistenteActivePageChanged selects.
    btnSQLTestar->setAutoDefault(false);

    edtSQLMonitor = new TKvComboEdit(pagMestre);
    edtSQLMonitor->setObjectName(QStringLiteral("edtSQLMonitor"));
    edtSQLMonitor->setGeometry(15, 185, 361, 21);
    edtSQLMonitor->SetButtonGlyph(TwoStateGlyph(style()->standardIcon(QStyle::SP_DirOpenIcon)), 2);
    SetLabel(edtSQLMonitor, QStringLiteral("Salvar comandos em"));

    btnSQLDefinirComoPadrao = new TKvBitBtn(QStringLiteral("Definir como padrão"), pagMestre);
    btnSQLDefinirComoPadrao->setObjectName(QStringLiteral("btnSQLDefinirComoPadrao"));
    btnSQLDefinirComoPadrao->setGeometry(245, 230, 130, 25);
    btnSQLDefinirComoPadrao->setAutoDefault(false);

    cbSQLLayout = new TKvComboBox(pagMestre);
    cbSQLLayout->setObjectName(QStringLiteral("cbSQLLayout"));
    cbSQLLayout->setGeometry(15, 232, 145, 21);
    cbSQLLayout->SetStyle(csDropDownList);
    // The item text itself is what gets stored as the layout, and CarregarCampos selects by that
    // text, so renaming an item stops it matching values already saved.
    cbSQLLayout->SetItems({QStringLiteral("Domínio"), QStringLiteral("Talvik"), QStringLiteral("Distribuição")});
    SetLabel(cbSQLLayout, QStringLiteral("Layout de gravação"));

    const QList<QWidget *> tabOrder = {edtSQLServidor, edtSQLBanco,  edtSQLPorta,   edtSQLUsuario,
                                       edtSQLSenha,    btnSQLTestar, edtSQLMonitor, btnSQLDefinirComoPadrao,
                                       cbSQLLayout};
    // Links each widget to the next one in the list.
    for (int i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder.at(i - 1), tabOrder.at(i));

    connect(btnSQLTestar, &QPushButton::clicked, this, [this] { btnSQLTestarClick(); });
    // A failure leaves the handler for the default error display; the dialog stays up.
    connect(btnSQLDefinirComoPadrao, &QPushButton::clicked, this, [this] { btnSQLDefinirComoPadraoClick(); });
    edtSQLMonitor->SetOnButtonClick([this](TKvComboEdit *) { edtSQLMonitorButtonClick(); });

    SetActiveControl(edtSQLServidor);
    // Runs after every control exists, so the page it activates is complete.
    FormCreate();
}

void TFBancoDadosDlg::FormCreate()
{
    Assistente->SetActivePage(pagMestre);
}

void TFBancoDadosDlg::FormShow()
{
    TFBaseAssMap::FormShow();
    // At start-up this may be the program's only window.
    raise();
    activateWindow();
    // Called here so the finish button is the default from the first show, before any page change.
    AssistenteActivePageChanged();
    // The fields are reloaded on every show, so edits from an earlier showing that were not stored
    // are lost.
    CarregarCampos();
}

void TFBancoDadosDlg::AssistenteActivePageChanged()
{
    TFBaseAssMap::AssistenteActivePageChanged();
    Assistente->SetDefaultButton(bkFinish);
}

void TFBancoDadosDlg::CarregarCampos()
{
    // Each user value falls back to its Padrao value per TConfigLocal, while the layout always
    // shows the shared default.
    TConfigLocal &cfg = ConfigLocal();
    edtSQLServidor->SetAsString(cfg.SQLServidor());
    edtSQLBanco->SetAsString(cfg.SQLBanco());
    edtSQLPorta->SetAsInteger(cfg.SQLPorta());
    edtSQLUsuario->SetAsString(cfg.SQLUsuario());
    edtSQLSenha->SetPassword(cfg.SQLSenha());
    edtSQLMonitor->SetAsString(cfg.SQLMonitor());
    cbSQLLayout->SelectText(cfg.SQLLayoutPadrao());
}

int TFBancoDadosDlg::PortaInformada() const
{
    return edtSQLPorta->AsInteger();
}

void TFBancoDadosDlg::TestarConexao(const QString &Servidor, const QString &Banco, const QString &Senha,
                                    const QString &Usuario, int Porta)
{
    // Both are locals, so they are destroyed even when Connect raises.
    TKvHourglass hourglass;
    TKvZConnection conexao;
    conexao.SetName(QStringLiteral("Teste"));
    conexao.SetHostName(Servidor);
    conexao.SetDatabase(Banco);
    conexao.SetPort(Porta);
    conexao.SetUser(Usuario);
    conexao.SetPassword(Senha);
    // Only opening the session is checked; no statement runs before the immediate disconnect.
    conexao.Connect();
    conexao.Disconnect();
}

void TFBancoDadosDlg::TestarConfiguracao()
{
    const int porta = PortaInformada();
    const QString usuario = edtSQLUsuario->AsString();
    const QString senha = edtSQLSenha->Password();
    const QString banco = edtSQLBanco->AsString();
    const QString servidor = edtSQLServidor->AsString();
    // TestarConexao takes the password before the user; the arguments follow that order.
    TestarConexao(servidor, banco, senha, usuario, porta);
}

void TFBancoDadosDlg::btnSQLTestarClick()
{
    TestarConfiguracao();
    // Reached only when the test raised nothing.
    ShowInfo(QStringLiteral("Conexão realizada com sucesso!"));
}

void TFBancoDadosDlg::btnSQLDefinirComoPadraoClick()
{
    // If the test raises, no Padrao key is written. The statement log file is not among the
    // defaults.
    TestarConfiguracao();
    TConfigLocal &cfg = ConfigLocal();
    cfg.SetSQLServidorPadrao(edtSQLServidor->AsString());
    cfg.SetSQLBancoPadrao(edtSQLBanco->AsString());
    cfg.SetSQLPortaPadrao(PortaInformada());
    cfg.SetSQLUsuarioPadrao(edtSQLUsuario->AsString());
    cfg.SetSQLSenhaPadrao(edtSQLSenha->Password());
    // With no item selected (ItemIndex -1) the default layout is written empty.
    cfg.SetSQLLayoutPadrao(cbSQLLayout->ItemIndex() >= 0 ? cbSQLLayout->Text() : QString());
}

void TFBancoDadosDlg::edtSQLMonitorButtonClick()
{
    QFileDialog dlg(nullptr);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    // The log file is created by the first statement it records.
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    dlg.setNameFilters({QStringLiteral("Arquivos de texto (*.txt)"), QStringLiteral("Todos arquivos (*.*)")});
    // The list shows the filters by name alone: "Arquivos de texto", "Todos arquivos".
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    // Starts the dialog on the current path.
    dlg.selectFile(edtSQLMonitor->AsString());
    // Cancel, or no file chosen, leaves the field as it was.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        edtSQLMonitor->SetAsString(dlg.selectedFiles().constFirst());
}

QString TFBancoDadosDlg::AvisoProximaVez()
{
    // QChar(13) breaks the message into two lines.
    return QStringLiteral("Esta alteração terá efeito a partir da próxima vez") + QChar(13)
           + QStringLiteral("em que este programa for iniciado.");
}

void TFBancoDadosDlg::FormCloseQuery(bool &canClose)
{
    TFBaseAssMap::FormCloseQuery(canClose);
    // A veto from the base is honored first, and only the OK result goes on to test and store.
    if (!canClose || ModalResult() != mrOk)
        return;
    try {
        TestarConfiguracao();
        TConfigLocal &cfg = ConfigLocal();
        cfg.SetSQLServidor(edtSQLServidor->AsString());
        cfg.SetSQLBanco(edtSQLBanco->AsString());
        cfg.SetSQLPorta(PortaInformada());
        cfg.SetSQLUsuario(edtSQLUsuario->AsString());
        cfg.SetSQLSenha(edtSQLSenha->Password());
        cfg.SetSQLMonitor(edtSQLMonitor->AsString());
        cfg.SetSQLLayoutPadrao(cbSQLLayout->ItemIndex() >= 0 ? cbSQLLayout->Text() : QString());
    } catch (...) {
        canClose = false;
        ShowCurrentException();
        return;
    }
    // Shown only after every key was stored.
    ShowWarning(AvisoProximaVez());
}

bool ConfigurarBancoDados()
{
    // The QPointer goes null if the form is destroyed first, so the delete below never frees it
    // twice; deleting null does nothing.
    QPointer<TFBancoDadosDlg> dlg = new TFBancoDadosDlg(nullptr);
    // The form only schedules its own release when it closes; take it down here on every path.
    struct TRelease {
        QPointer<TFBancoDadosDlg> &dlg;
        // Runs on return and also when ShowModal raises.
        ~TRelease() { delete dlg.data(); }
    } release{dlg};
    // An OK close gets past FormCloseQuery only after the test and the stores succeeded.
    return dlg->ShowModal() == mrOk;
}
