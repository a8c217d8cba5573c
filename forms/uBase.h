#pragma once
// The root of every task window: frees itself when closed, sees key presses before its
// controls (key preview), shows its own description on Ctrl+Alt+Shift+F12, runs modally with
// a modal result, and offers the data-set chores shared by the forms.
#include "forms/KvDataSetIntf.h"
#include "forms/KvJvWizard.h"
#include "forms/ShowFormOnce.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QPushButton;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsSizeable, bsDialog, bsSingle };

class TFBase : public QDialog {
    Q_OBJECT

public:
    // The owner becomes the window's parent; the program's forms have none.
    explicit TFBase(QWidget *owner = nullptr);
    ~TFBase() override;

    // Shows the form modally without a minimise button and returns the modal result (mrOk,
    // mrCancel, ...). A form that frees itself on close is released after the modal loop
    // (deleteLater): the caller reads it before returning to the event loop and never deletes it.
    virtual int ShowModal();
    // Hook for descendants; does nothing.
    virtual void Preparar() {}

    // With the hourglass: close, set the metadata filter and reopen a data set that has
    // metadata; "Nenhum registro encontrado." when it comes back empty. Others are untouched.
    void Filtrar(TKvDataSetIntf *dataSet, const QString &filtro);
    // Asks "Deseja salvar as alterações?" when one of the data sets holds a modified record:
    // Yes posts and No cancels every editing data set; Cancel aborts silently (EAbort).
    void VerificarSalvar(const QList<TKvDataSetIntf *> &dataSets);
    // The same over every data set the form owns, in creation order.
    void VerificarSalvar();
    // Deletes every row of each data set, restoring its controls and closed state afterwards.
    void ExcluirTudo(const QList<TKvDataSetIntf *> &dataSets);

    // ShowFormOnce for F with no owner.
    template <class F>
    static F *ClassExibir()
    {
        return ShowFormOnce<F>(nullptr);
    }

    int ModalResult() const { return m_modalResult; }
    // In a form shown modally a result other than mrNone closes it (the close query may refuse).
    void SetModalResult(int result);
    bool IsShowingModal() const { return m_showingModal; }

    TFormBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TFormBorderStyle style);
    bool KeyPreview() const { return m_keyPreview; }
    void SetKeyPreview(bool on) { m_keyPreview = on; }
    // The control that gets the focus when the form is shown; a container gives it to its
    // first focusable control.
    QWidget *ActiveControl() const { return m_activeControl; }
    void SetActiveControl(QWidget *control) { m_activeControl = control; }
    // Closed and waiting to be freed: ShowFormOnce no longer counts it.
    bool IsReleased() const { return m_released; }

    // The form's current description (the text of the form viewer).
    QString FormDescription() const;
    // The form viewer: a read-only memo of 80 % of the screen with FormDescription().
    void ShowFormDescription();

    // Key handler that runs before the focused control's (key preview). Setting key to 0
    // consumes the key; raising EAbort ends its processing silently.
    virtual void FormKeyDown(int &key, Qt::KeyboardModifiers shift);

    // All forms alive, in creation order.
    static QList<TFBase *> Forms();

public slots:
    void accept() override;
    void reject() override;
    void done(int result) override;

protected:
    // OnShow: each time the form is shown.
    virtual void FormShow() {}
    // OnCloseQuery: clear canClose to keep the form open.
    virtual void FormCloseQuery(bool &canClose);
    // OnClose: every base form frees itself (caFree).
    virtual void FormClose(TCloseAction &action);
    // The buttons that Enter and Escape press, when they can be pressed now.
    virtual QPushButton *DefaultDialogButton() const { return nullptr; }
    virtual QPushButton *CancelDialogButton() const { return nullptr; }

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ApplyBorderStyle();
    void FocusActiveControl();

    int m_modalResult = mrNone;
    bool m_showingModal = false;
    bool m_keyPreview = true;
    bool m_released = false;
    bool m_shownOnce = false;
    TFormBorderStyle m_borderStyle = bsSizeable;
    QPointer<QWidget> m_activeControl;
};
