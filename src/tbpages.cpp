/*
 * Shows a centred row of checkable buttons numbered from 1 and keeps them in page order in the
 * buttons list. initPages appends to what is already there, so clearPages has to come first when
 * the row is rebuilt.
 */
#include "tbpages.h"

#include <QHBoxLayout>
#include <QPushButton>

TBPages::TBPages(QWidget* parent) : QWidget(parent)
{
    buttonLayout = new QHBoxLayout(this);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(8);
    buttonLayout->setAlignment(Qt::AlignCenter);
}

void TBPages::setDeviceUUID(const QString& id)
{
    deviceUUID = id;
}

void TBPages::clearPages()
{
    qDeleteAll(buttons);
    // The list still holds the deleted pointers until this line.
    buttons.clear();
}

void TBPages::initPages(int count, bool selectFirst)
{
    for (int i = 0; i < count; ++i) {
        auto* button = new QPushButton(QString::number(i + 1), this);
        button->setCheckable(true);
        button->setAutoExclusive(true);
        button->setFixedSize(28, 28);
        buttonLayout->addWidget(button);
        buttons.append(button);
    }
    if (selectFirst && !buttons.isEmpty())
        buttons.first()->setChecked(true);
}

void TBPages::updatePages(const QJsonObject& pages, bool keepSelection)
{
    Q_UNUSED(pages)
    Q_UNUSED(keepSelection)
}

void TBPages::clickPage(int page)
{
    // With three buttons, page 3 clicks index 2, while pages 0 and 4 do nothing.
    if (page >= 1 && page <= buttons.size())
        buttons.at(page - 1)->click();
}

void TBPages::nextPage()
{
}

void TBPages::previousPage()
{
}
