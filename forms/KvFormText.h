#pragma once
// The textual description of a window as it is at this moment: every object in a nested
// "object Name: TClass ... end" block with its geometry and the properties that matter.
#include <QString>
#include <QVariant>

class QObject;

QString KvFormText(const QObject *root);

// One value in the description's notation: 'text' with '' for a quote and #nn for control
// characters, True/False, numbers, [set], ( 'list' 'items' ).
QString KvFormTextValue(const QVariant &value);
