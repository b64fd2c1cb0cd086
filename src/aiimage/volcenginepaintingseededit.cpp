/*
 * Lays out the inputs of an image-edit request. The prompt and numbers stay in their widgets, and
 * a click on the button runs the slot that puts the chosen picture into a member as base64 text.
 */
#include "aiimage/volcenginepaintingseededit.h"

#include "aiimage/aiformrows.h"
#include "aiimage/aipicturechoice.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace AIFormRows;

volcenginePaintingSeedEdit::volcenginePaintingSeedEdit(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("seedEditWidgetObj"));
    auto* layout = new QVBoxLayout(this);
    addTitle(layout, this, QStringLiteral("SeedEdit"));
    auto* openFile = new QPushButton(QStringLiteral("Open file"), this);
    layout->addWidget(openFile);
    // The object names equal those of the other forms, so a lookup has to start from this form,
    // not from a common ancestor, to find the right input.
    addLineEdit(layout, this, QStringLiteral("Prompt:"), QStringLiteral("promptInputObj"));
    addSpinBox(layout, this, QStringLiteral("Seed:"), QStringLiteral("seedInputObj"), -1, -1, 100);
    addDoubleSpinBox(layout, this, QStringLiteral("Scale:"), QStringLiteral("scaleInputObj"), 0.5);
    addCheckBox(layout, this, QStringLiteral("Return URL"), QStringLiteral("returnUrlCheckBoxObj"));
    connect(openFile, &QPushButton::clicked, this, &volcenginePaintingSeedEdit::onOpenFileButtonClicked);
}

void volcenginePaintingSeedEdit::onOpenFileButtonClicked()
{
    // Cleared first, so that a cancelled choice leaves no earlier picture behind.
    base64Image.clear();
    base64Image = AIPictureChoice::chooseBase64Png(this);
}
