/*
 * Builds one column of inputs for a text-to-image request and connects no signals, so the values
 * just sit in the widgets until something looks them up. Each input is found by the object name
 * given here as plain text; a renamed one still compiles but no longer answers to its old name.
 */
#include "aiimage/volcenginepaintingcommon2l_t2i.h"

#include "aiimage/aiformrows.h"

#include <QVBoxLayout>

using namespace AIFormRows;

volcenginePaintingCommon2L_T2I::volcenginePaintingCommon2L_T2I(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commonT2IWidgetObj"));
    auto* layout = new QVBoxLayout(this);
    addTitle(layout, this, QStringLiteral("Common2L_T2I"));
    addLineEdit(layout, this, QStringLiteral("Prompt:"), QStringLiteral("promptInputObj"));
    addLineEdit(layout, this, QStringLiteral("req_schedule_conf:"), QStringLiteral("req_schedule_conf_InputObj"),
                QStringLiteral("general_v20_9B_rephraser"));
    // The request keeps the seed in a qint8, so -1 and 100 both fit, while a value above 127 would
    // not.
    addSpinBox(layout, this, QStringLiteral("Seed:"), QStringLiteral("seedInputObj"), -1, -1, 100);
    addDoubleSpinBox(layout, this, QStringLiteral("Scale:"), QStringLiteral("scaleInputObj"), 3.5);
    addSpinBox(layout, this, QStringLiteral("ddim_steps:"), QStringLiteral("ddim_stepsInputObj"), 16);
    addCheckBox(layout, this, QStringLiteral("Return URL"), QStringLiteral("returnUrlCheckBoxObj"));
    // Shown as the service's forms show it; no request member carries it.
    addCheckBox(layout, this, QStringLiteral("Super Resolution"), QStringLiteral("useSrCheckBoxObj"));
}
