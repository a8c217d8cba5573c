/*
 * Looks up an existing window by its exact dynamic type. Base forms are checked first, in
 * registration order, skipping released ones, and then other top-level windows. BringFormToFront
 * shows a found window and raises it.
 */
#include "forms/ShowFormOnce.h"

#include "forms/uBase.h"

#include <QApplication>

#include <typeindex>

QWidget *FindFormOnce(const std::type_info &formClass)
{
    const std::type_index wanted(formClass);
    for (TFBase *form : TFBase::Forms())
        if (!form->IsReleased() && std::type_index(typeid(*form)) == wanted)
            return form;
    // Windows that are not base forms.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!qobject_cast<TFBase *>(w) && std::type_index(typeid(*w)) == wanted)
            return w;
    return nullptr;
}

void BringFormToFront(QWidget *form)
{
    if (!form)
        return;
    if (form->isMinimized())
        form->setWindowState((form->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    form->show();
    if (!form->isActiveWindow()) {
        form->raise();
        form->activateWindow();
    }
}
