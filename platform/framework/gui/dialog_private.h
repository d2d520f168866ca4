// Inside the widget layer: dialog building shared by the dialog files.
#pragma once

#include "resources.h"

#include <QFont>

class QWidget;

namespace nobrel::platform {

struct BaseUnits {
    int x; // average character width
    int y; // character height
};

inline constexpr char kStyleProperty[] = "nobrelStyle";

QFont TemplateFont(const DialogTemplate& t);
BaseUnits TemplateBaseUnits(const QFont& font);
// Creates the template's controls as children of dlg, in template order.
void BuildControls(QWidget* dlg, const DialogTemplate& t, const BaseUnits& units);

} // namespace nobrel::platform
