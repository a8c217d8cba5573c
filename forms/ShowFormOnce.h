#pragma once
// The single window of a form class: the open one brought to the front, or a new one.
#include <QWidget>

#include <typeinfo>

// The open, not yet released window whose class is exactly the given one (a descendant does
// not count), in the order the windows were created; nullptr when none.
QWidget *FindFormOnce(const std::type_info &formClass);
// Shows the window non-modally, restores it when minimised and brings it to the foreground.
void BringFormToFront(QWidget *form);

template <class F>
F *ShowFormOnce(QWidget *owner = nullptr)
{
    F *form = static_cast<F *>(FindFormOnce(typeid(F)));
    if (!form)
        form = new F(owner);
    BringFormToFront(form);
    return form;
}
