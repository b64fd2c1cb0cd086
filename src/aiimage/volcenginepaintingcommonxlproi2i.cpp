/*
 * Lays out the inputs of an image-to-image request and nests the two argument sub-forms under
 * them. Numbers and texts stay in their widgets, while the picture takes another path: the
 * button's click runs the slot, which stores the chosen picture as base64 text in a member.
 */
#include "aiimage/volcenginepaintingcommonxlproi2i.h"

#include "aiimage/aiformrows.h"
#include "aiimage/aipicturechoice.h"
#include "aiimage/controlnetargswidget.h"
#include "aiimage/stylereferenceargswidget.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace AIFormRows;

volcenginePaintingCommonXLProI2I::volcenginePaintingCommonXLProI2I(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commonI2IWidgetObj"));
    auto* layout = new QVBoxLayout(this);
    addTitle(layout, this, QStringLiteral("CommonXLProI2I"));
    auto* openFile = new QPushButton(QStringLiteral("Open file"), this);
    layout->addWidget(openFile);
    addLineEdit(layout, this, QStringLiteral("Prompt:"), QStringLiteral("promptInputObj"));
    addSpinBox(layout, this, QStringLiteral("Seed:"), QStringLiteral("seedInputObj"), -1, -1, 100);
    // The 7 is a starting value of this form; the text-to-image form starts its scale at 3.5 and
    // the edit form at 0.5, so the three are not interchangeable.
    addDoubleSpinBox(layout, this, QStringLiteral("Scale:"), QStringLiteral("scaleInputObj"), 7);
    addSpinBox(layout, this, QStringLiteral("ddim_steps:"), QStringLiteral("ddim_stepsInputObj"), 20);
    addCheckBox(layout, this, QStringLiteral("Return URL"), QStringLiteral("returnUrlCheckBoxObj"));
    auto* controlNet = new ControlnetArgsWidget(this);
    // The sub-forms are told apart by these object names, so each needs its own.
    controlNet->setObjectName(QStringLiteral("controlnetArgsWidgetPageObj"));
    layout->addWidget(controlNet);
    auto* styleReference = new StyleReferenceArgsWidget(this);
    styleReference->setObjectName(QStringLiteral("styleReferenceArgsWidgetPageObj"));
    layout->addWidget(styleReference);
    connect(openFile, &QPushButton::clicked, this, &volcenginePaintingCommonXLProI2I::onOpenFileButtonClicked);
}

void volcenginePaintingCommonXLProI2I::onOpenFileButtonClicked()
{
    // Cleared first, so that a cancelled choice leaves no earlier picture behind.
    base64Image.clear();
    base64Image = AIPictureChoice::chooseBase64Png(this);
}
