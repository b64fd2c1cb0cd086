#include "editors/tbmultiactionconfigwidget.h"

#include "languageutilities.h"

#include <QPushButton>
#include <QVBoxLayout>

TBMultiActionConfigWidget::TBMultiActionConfigWidget(QWidget* parent) : QWidget(parent)
{
    // Without the return button the user would be left here with the canvas hidden.
    returnButton = new QPushButton(
        LanguageUtilities::instance()->translate(QStringLiteral("Return"), QStringLiteral("返回")), this);
    connect(returnButton, &QPushButton::clicked, this, &TBMultiActionConfigWidget::sigMultiActionConfigCompleted);
    auto* column = new QVBoxLayout(this);
    column->addWidget(returnButton, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addStretch(1);
}

void TBMultiActionConfigWidget::setMultiActionType(int type)
{
    currentType = type;
}

void TBMultiActionConfigWidget::setActionCanvasLabel(TBActionCanvasLabel* label)
{
    currentLabel = label;
}

void TBMultiActionConfigWidget::setMultiActionTitle(QString title, int itmeIndex)
{
    Q_UNUSED(title)
    Q_UNUSED(itmeIndex)
}
