#pragma once
// The main window: a strip across the top of the desktop with the logo and the menu from
// which every task is opened. It does no work of its own.
#include <QMainWindow>

class QAction;
class QMenu;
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
    QMenu *mniConfiguracoes = nullptr;
    QAction *mniBancodeDados = nullptr;
    QAction *mniSair = nullptr;

    // Menu handlers.
    void minGerarXMLClick();
    void mniRelatorioDemonstrativoBPeClick();
    void mniBancodeDadosClick();
    void mniSairClick();

protected:
    // Placement across the top of the work area and the session's "Sistema_Nome".
    void FormCreate();
    // Version and computer name in the caption; the hint colour.
    void FormShow();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
