#pragma once
// A modal dialog that centres itself on the screen by its outer size (title bar and borders
// included), which is known only once the window is up.
#include <QDialog>

class TKvCentredDialog : public QDialog {
public:
    explicit TKvCentredDialog(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
};
