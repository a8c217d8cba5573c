#pragma once
// The main window: a strip across the top of the desktop with the logo and the menu from
// which every task is opened. It does no work of its own.
#include <QMainWindow>
#include <QMargins>
#include <QRect>

class QAction;
class QMenu;
class QMenuBar;
class TKvBevel;

class TFPrincipal : public QMainWindow {
    Q_OBJECT

public:
    explicit TFPrincipal(QWidget *parent = nullptr);
    ~TFPrincipal() override;

    TKvBevel *Bevel = nullptr;
    QWidget *Image1 = nullptr;
    QMenuBar *Menu = nullptr;
    QMenu *BPe1 = nullptr;
    QAction *minGerarXML = nullptr;
    QAction *mniRelatorioDemonstrativoBPe = nullptr;
    QAction *mniConferenciaMes = nullptr;
    QMenu *mniConfiguracoes = nullptr;
    QAction *mniBancodeDados = nullptr;
    QAction *mniSair = nullptr;

    // Menu handlers.
    void minGerarXMLClick();
    void mniRelatorioDemonstrativoBPeClick();
    void mniConferenciaMesClick();
    void mniBancodeDadosClick();
    void mniSairClick();

    // The window's outer height.
    static constexpr int Altura = 250;
    // Across the top of the area: its left and top edges, its full width, Altura tall.
    void PosicionarNaAreaDeTrabalho(const QRect &area);

protected:
    // Placement across the top of the work area and the session's "Sistema_Nome".
    void FormCreate();
    // Version and computer name in the caption; the hint colour.
    void FormShow();

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMargins FrameMargins() const;
    void AjustarMoldura();

    QRect m_area;
    QMargins m_frame;
};
