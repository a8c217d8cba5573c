/*
 * Implements the folder dialog: TKvDirDlg keeps the title, prompt, start folder and options, and
 * Execute builds a TDirForm on the stack and runs it modally. The form places its label, path box
 * and three buttons at fixed positions; OK goes through accept, which runs CheckDirOnOk and closes
 * only on Accept. Browse opens a folder-only chooser and copies its choice into the path box. Dir
 * adds a trailing separator to the text the form held on OK, and the shorter ClassExecute
 * overloads fill in defaults and call the four-argument one.
 */
#include "controls/KvDirDlg.h"

#include "controls/ErrorDisplay.h"
#include "controls/KvCentredDialog.h"
#include "controls/Messages.h"
#include "util/Exceptions.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

bool FolderExists(const QString &path)
{
    return QFileInfo(path).isDir();
}

// The dialog window itself; it lives only for one Execute call.
class TDirForm final : public TKvCentredDialog {
public:
    TDirForm(const QString &title, const QString &prompt, const QString &dir, TKvDirOptions options)
        : m_options(options)
    {
        setWindowTitle(title);

        auto *label = new QLabel(prompt, this);
        label->setObjectName(QStringLiteral("lblPrompt"));
        label->setTextFormat(Qt::PlainText);
        label->adjustSize();
        label->move(15, 15);

        m_edit = new QLineEdit(dir, this);
        m_edit->setObjectName(QStringLiteral("edtDir"));
        // The path box is 350 wide; the three 80-wide buttons with 5-pixel gaps take 250, so OK
        // starts at editRight - 250 and Browse ends exactly at editRight.
        m_edit->setGeometry(15, label->y() + label->height() + 3, 350, m_edit->sizeHint().height());
        const int editRight = m_edit->x() + m_edit->width();
        const int buttonTop = m_edit->y() + m_edit->height() + 15;

        auto *ok = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("btnOk"));
        ok->setDefault(true);
        ok->setGeometry(editRight - 250, buttonTop, 80, ok->sizeHint().height());
        auto *cancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelar"),
                                       this);
        cancel->setObjectName(QStringLiteral("btnCancel"));
        cancel->setAutoDefault(false);
        cancel->setGeometry(ok->x() + ok->width() + 5, buttonTop, 80, ok->height());
        auto *browse = new QPushButton(QStringLiteral("&Procurar..."), this);
        browse->setObjectName(QStringLiteral("btnBrowse"));
        browse->setAutoDefault(false);
        browse->setGeometry(cancel->x() + cancel->width() + 5, buttonTop, 80, ok->height());

        // Fixed size, leaving a 15-pixel margin right of Browse and below the buttons.
        setFixedSize(browse->x() + browse->width() + 15, browse->y() + browse->height() + 15);

        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(browse, &QPushButton::clicked, this, &TDirForm::ButtonBrowseClick);
    }

    QString Text() const { return m_edit->text(); }

    void accept() override
    {
        // CheckDirOnOk trims the text in place even when it raises, so each path writes it back
        // before returning.
        QString text = m_edit->text();
        try {
            const TKvDirCheck check = CheckDirOnOk(text, m_options);
            m_edit->setText(text);
            if (check == TKvDirCheck::Stay)
                return;
        } catch (const EAbort &) {
            m_edit->setText(text);
            return;
        } catch (const std::exception &error) {
            // The window stays open with the user's text, to be corrected, browsed or cancelled.
            m_edit->setText(text);
            ShowException(error);
            return;
        }
        QDialog::accept();
    }

private:
    void ButtonBrowseClick()
    {
        QFileDialog browser(this, windowTitle());
        browser.setObjectName(QStringLiteral("dlgBrowse"));
        browser.setFileMode(QFileDialog::Directory);
        // Folders only, and no button for making new ones.
        browser.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
        browser.setLabelText(QFileDialog::LookIn, QStringLiteral("Examinar:"));
        browser.setLabelText(QFileDialog::FileName, QStringLiteral("Pasta:"));
        browser.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
        browser.setLabelText(QFileDialog::Accept, QStringLiteral("Selecionar"));
        browser.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
        const QString current = m_edit->text().trimmed();
        // The chooser opens in the typed folder when it exists, otherwise at the root.
        browser.setDirectory(!current.isEmpty() && FolderExists(current) ? current : QDir::rootPath());
        if (browser.exec() != QDialog::Accepted)
            return;
        const QStringList chosen = browser.selectedFiles();
        if (!chosen.isEmpty() && !chosen.first().isEmpty())
            m_edit->setText(QDir::toNativeSeparators(chosen.first()));
    }

    TKvDirOptions m_options;
    QLineEdit *m_edit = nullptr;
};

} // namespace

TKvDirCheck CheckDirOnOk(QString &text, TKvDirOptions options)
{
    if (!options.Contains(dopValidate))
        return TKvDirCheck::Accept;
    text = text.trimmed();
    if (text.isEmpty())
        RaiseError(QStringLiteral("Pasta inválida."));
    if (FolderExists(text))
        return TKvDirCheck::Accept;
    if (!options.Contains(dopCreate))
        RaiseErrorFmt(QStringLiteral("A pasta não existe.\r\r%s"), {text});
    if (options.Contains(dopCreatePrompt)
        && AskCentered(FormatPattern(QStringLiteral("A pasta não existe. Criar agora?\r\r%s"), {text}),
                       TMsgKind::Confirmation, {TMsgButton::Yes, TMsgButton::No}, TMsgButton::Yes)
               != TMsgAnswer::Yes)
        return TKvDirCheck::Stay;
    // Success is judged by looking for the folder again, not by mkpath's result.
    QDir().mkpath(text);
    if (!FolderExists(text))
        RaiseErrorFmt(QStringLiteral("Erro ao criar a pasta.\r\r%s"), {text});
    return TKvDirCheck::Accept;
}

QString IncludeTrailingSeparator(const QString &path)
{
    // E.g. "/tmp" becomes "/tmp/", and a path already ending with the separator is returned as it
    // is.
    const QChar sep = QDir::separator();
    if (path.endsWith(sep))
        return path;
    return path + sep;
}

TKvDirDlg::TKvDirDlg() : m_title(DefaultTitle()), m_prompt(DefaultPrompt()) {}

QString TKvDirDlg::DefaultTitle()
{
    return QStringLiteral("Pasta");
}

QString TKvDirDlg::DefaultPrompt()
{
    return QStringLiteral("Digite o endereço da pasta ou clique em Procurar");
}

QString TKvDirDlg::Dir() const
{
    return IncludeTrailingSeparator(m_dir);
}

bool TKvDirDlg::Execute()
{
    TDirForm form(m_title, m_prompt, m_dir, m_options);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The form's text, already trimmed by accept when dopValidate is set; Dir adds the separator
    // on read.
    m_dir = form.Text();
    return true;
}

bool TKvDirDlg::ClassExecute(QString &dir, const QString &title, const QString &prompt, TKvDirOptions options)
{
    TKvDirDlg dlg;
    dlg.SetDir(dir);
    dlg.SetTitle(title);
    dlg.SetPrompt(prompt);
    dlg.SetOptions(options);
    const bool ok = dlg.Execute();
    // `dir` is left untouched on Cancel.
    if (ok)
        dir = dlg.Dir();
    return ok;
}

bool TKvDirDlg::ClassExecute(QString &dir, const QString &title, TKvDirOptions options)
{
    return ClassExecute(dir, title, DefaultPrompt(), options);
}

bool TKvDirDlg::ClassExecute(QString &dir, const QString &title)
{
    // Without options, all checks apply: validate, create, and ask first.
    return ClassExecute(dir, title, DefaultPrompt(), kAllDirOptions);
}

bool TKvDirDlg::ClassExecute(QString &dir, TKvDirOptions options)
{
    return ClassExecute(dir, DefaultTitle(), DefaultPrompt(), options);
}

bool TKvDirDlg::ClassExecute(QString &dir)
{
    return ClassExecute(dir, DefaultTitle(), DefaultPrompt(), kAllDirOptions);
}
