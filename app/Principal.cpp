#include "app/Principal.h"
#include "conferencia/uConferencia.h"

#include "config/uBancoDadosDlg.h"
#include "controls/KvExtCtrls.h"
#include "controls/KvFont.h"
#include "db/KvSessionInfo.h"
#include "export/BPeGerarXML.h"
#include "forms/KvJvWizard.h"
#include "platform/FileVersion.h"
#include "platform/SystemInfo.h"
#include "platform/WorkArea.h"
#include "report/uRelDemoBPe.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

// The logo lives in the widget library's resources.
static void InitTarponResources()
{
    Q_INIT_RESOURCE(Tarpon);
}

namespace {

// A picture centred in its box and scaled proportionally to fit it.
class TPictureBox : public QWidget {
public:
    TPictureBox(const QPixmap &picture, QWidget *parent) : QWidget(parent), m_picture(picture) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_picture.isNull())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize size = m_picture.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.drawPixmap(target, m_picture);
    }

private:
    QPixmap m_picture;
};

} // namespace

TFPrincipal::TFPrincipal(QWidget *parent) : QMainWindow(parent)
{
    InitTarponResources();
    setObjectName(QStringLiteral("FPrincipal"));
    setWindowTitle(QStringLiteral("Tarpon"));
    // Single fixed border, system menu and minimise button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(KvFormFont(11));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Bevel = new TKvBevel(client);
    Bevel->setObjectName(QStringLiteral("Bevel"));
    Bevel->setFixedHeight(5);
    Bevel->SetShape(bsTopLine);
    column->addWidget(Bevel);

    // Image1: aligned right, width 350, margins 3 (left, top), 25 (right), 10 (bottom).
    auto *row = new QHBoxLayout;
    row->setContentsMargins(3, 3, 25, 10);
    row->setSpacing(0);
    row->addStretch(1);
    Image1 = new TPictureBox(QPixmap(QStringLiteral(":/app/logo.png")), client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedWidth(350);
    row->addWidget(Image1);
    column->addLayout(row, 1);
    setCentralWidget(client);

    Menu = menuBar();
    Menu->setObjectName(QStringLiteral("Menu"));
    BPe1 = Menu->addMenu(QStringLiteral("BP-e"));
    BPe1->setObjectName(QStringLiteral("BPe1"));
    minGerarXML = BPe1->addAction(QStringLiteral("Gerar XML"));
    minGerarXML->setObjectName(QStringLiteral("minGerarXML"));
    mniRelatorioDemonstrativoBPe = BPe1->addAction(QStringLiteral("Relatório demonstrativo de BP-e"));
    mniRelatorioDemonstrativoBPe->setObjectName(QStringLiteral("mniRelatorioDemonstrativoBPe"));
    mniConferenciaMes = BPe1->addAction(QStringLiteral("Conferência do mês"));
    mniConferenciaMes->setObjectName(QStringLiteral("mniConferenciaMes"));
    mniConfiguracoes = Menu->addMenu(QStringLiteral("Configurações"));
    mniConfiguracoes->setObjectName(QStringLiteral("mniConfiguracoes"));
    mniBancodeDados = mniConfiguracoes->addAction(QStringLiteral("Banco de dados"));
    mniBancodeDados->setObjectName(QStringLiteral("mniBancodeDados"));
    // A top-level item that acts on click.
    mniSair = Menu->addAction(QStringLiteral("Sair"));
    mniSair->setObjectName(QStringLiteral("mniSair"));

    connect(minGerarXML, &QAction::triggered, this, &TFPrincipal::minGerarXMLClick);
    connect(mniRelatorioDemonstrativoBPe, &QAction::triggered, this, &TFPrincipal::mniRelatorioDemonstrativoBPeClick);
    connect(mniConferenciaMes, &QAction::triggered, this, &TFPrincipal::mniConferenciaMesClick);
    connect(mniBancodeDados, &QAction::triggered, this, &TFPrincipal::mniBancodeDadosClick);
    connect(mniSair, &QAction::triggered, this, &TFPrincipal::mniSairClick);

    FormCreate();
}

TFPrincipal::~TFPrincipal() = default;

void TFPrincipal::FormCreate()
{
    PosicionarNaAreaDeTrabalho(WorkAreaRect());
    Session().SetAsString(QStringLiteral("Sistema_Nome"), QApplication::applicationName());
}

void TFPrincipal::PosicionarNaAreaDeTrabalho(const QRect &area)
{
    m_area = area;
    AjustarMoldura();
}

QMargins TFPrincipal::FrameMargins() const
{
    const QWindow *handle = windowHandle();
    return handle && isVisible() ? handle->frameMargins() : QMargins();
}

void TFPrincipal::AjustarMoldura()
{
    // The outer edge, title bar and borders included, spans the work area's width and is
    // Altura tall; the window system tells the frame's size only once the window is shown.
    const QMargins frame = FrameMargins();
    m_frame = frame;
    // The height is fixed; the border is not resizable, so the width is fixed too.
    setFixedSize(qMax(0, m_area.width() - frame.left() - frame.right()),
                 qMax(0, Altura - frame.top() - frame.bottom()));
    move(m_area.topLeft());
}

bool TFPrincipal::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    if ((event->type() == QEvent::Show || event->type() == QEvent::Move) && FrameMargins() != m_frame)
        AjustarMoldura();
    return result;
}

void TFPrincipal::FormShow()
{
    setWindowTitle(windowTitle() + QLatin1Char(' ')
                   + FileVersionText(FileVersion(QCoreApplication::applicationFilePath())) + QStringLiteral(" :: ")
                   + ComputerName());
    // Hints on the active title bar's colour; the text takes its matching colour so it stays legible.
    QPalette tip = QToolTip::palette();
    const QPalette app = QApplication::palette();
    tip.setColor(QPalette::ToolTipBase, app.color(QPalette::Active, QPalette::Highlight));
    tip.setColor(QPalette::ToolTipText, app.color(QPalette::Active, QPalette::HighlightedText));
    QToolTip::setPalette(tip);
}

void TFPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFPrincipal::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // Closing the main window ends the program, even with task windows open.
    if (event->isAccepted())
        QCoreApplication::exit(0);
}

void TFPrincipal::minGerarXMLClick()
{
    ShowFormOnce<TFBPeGerarXML>();
}

void TFPrincipal::mniRelatorioDemonstrativoBPeClick()
{
    ShowFormOnce<TFRelDemoBPe>();
}

void TFPrincipal::mniConferenciaMesClick()
{
    ShowFormOnce<TFConferencia>();
}

void TFPrincipal::mniBancodeDadosClick()
{
    // The primary connection keeps its settings until the next start; the dialog says so.
    ConfigurarBancoDados();
}

void TFPrincipal::mniSairClick()
{
    // Ends the message loop at once, whatever windows are open; main() releases them.
    QCoreApplication::exit(0);
}
