// Qt's own texts come out in Brazilian Portuguese: the save dialog the report opens (Qt's own,
// not the system's), a text field's context menu and the standard buttons.
#include "platform/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The texts a user reads, without mnemonics and shortcuts.
QStringList Plain(QStringList texts)
{
    // Keeps only the text before a tab, which drops a menu entry's shortcut, and removes every '&'
    // mnemonic.
    for (QString &t : texts)
        t = t.section(u'\t', 0, 0).remove(u'&');
    // Separators and other entries with no text become empty strings and are dropped, so lists
    // compare by their words alone.
    texts.removeAll(QString());
    return texts;
}

template <typename W>
QStringList TextsOf(const QWidget &parent)
{
    QStringList out;
    // Only children visible inside the dialog count, because the widget dialog also holds hidden
    // widgets.
    for (const W *w : parent.findChildren<W *>())
        if (w->isVisibleTo(&parent))
            out << w->text();
    return Plain(out);
}

} // namespace

class TestQtTranslations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty result means no catalogue was installed, and every later slot depends on one being
    // installed.
    void initTestCase() { QVERIFY2(!InstallQtTranslations().isEmpty(), "qtbase_pt_BR.qm not found"); }

    void saveDialog()
    {
        QFileDialog dialog(nullptr, QStringLiteral("Exportar"));
        // Qt's own widget dialog is forced so its buttons and labels can be found with
        // findChildren.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        const QStringList buttons = TextsOf<QPushButton>(dialog);
        QVERIFY2(buttons.contains(QStringLiteral("Salvar")) && buttons.contains(QStringLiteral("Cancelar")),
                 qPrintable(buttons.join(u'|')));
        const QStringList labels = TextsOf<QLabel>(dialog);
        QVERIFY2(labels.contains(QStringLiteral("Nome do arquivo:")), qPrintable(labels.join(u'|')));
        // No English text may be left among the visible buttons or labels.
        for (const char *english : {"Save", "Cancel", "Look in:", "File name:", "Files of type:"})
            QVERIFY2(!buttons.contains(QLatin1String(english)) && !labels.contains(QLatin1String(english)), english);
        // A caption the program gives stays its own.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Exportar"));
    }

    void contextMenu()
    {
        QLineEdit edit(QStringLiteral("texto"));
        // The caller owns the menu that createStandardContextMenu returns, and unique_ptr deletes
        // it.
        const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList items;
        for (const QAction *a : menu->actions())
            items << a->text();
        QCOMPARE(Plain(items),
                 QStringList({QStringLiteral("Desfazer"), QStringLiteral("Refazer"), QStringLiteral("Recortar"),
                              QStringLiteral("Copiar"), QStringLiteral("Colar"), QStringLiteral("Excluir"),
                              QStringLiteral("Selecionar tudo")}));
    }

    void standardButtons()
    {
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes
                             | QDialogButtonBox::No);
        QStringList texts;
        for (const QAbstractButton *b : box.buttons())
            texts << b->text();
        texts = Plain(texts);
        // The texts are sorted because the button box orders its buttons by the platform's layout.
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Cancelar"), QStringLiteral("Não"), QStringLiteral("Salvar"),
                                     QStringLiteral("Sim")}));
    }
};

int main(int argc, char **argv)
{
    // QApplication rather than QTEST_GUILESS_MAIN, because these slots build widgets and a dialog.
    QApplication app(argc, argv);
    TestQtTranslations test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_qttranslations.moc"
