/*
 * A line edit with a leading icon and its own clear button, which turns text changes into two
 * signals. Typing and the button's clear() both arrive through textChanged, so one slot keeps the
 * button in step and reports either the new text or a cancelled search. An event filter brightens
 * the button's icon under the mouse.
 */
#include "actionlist/tbsearchbox.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "languageutilities.h"

TBSearchBox::TBSearchBox(QWidget* parent) : QLineEdit(parent)
{
    searchIcon = new QAction(QIcon(QStringLiteral(":/images/search_icon_646464.png")), QString(), this);
    searchIcon->setEnabled(false);  // decoration only
    addAction(searchIcon, QLineEdit::LeadingPosition);

    clearButton = new QPushButton(this);
    clearButton->setIcon(QIcon(QStringLiteral(":/images/cancel_icon_e6e6e6.png")));
    // Clicking the button leaves the keyboard focus in the field.
    clearButton->setFocusPolicy(Qt::NoFocus);
    // Without this the button would inherit the field's text cursor.
    clearButton->setCursor(Qt::ArrowCursor);
    clearButton->installEventFilter(this);
    connect(clearButton, &QPushButton::clicked, this, &QLineEdit::clear);
    clearButton->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(clearButton, 0, Qt::AlignRight | Qt::AlignVCenter);

    setPlaceholderText(LanguageUtilities::instance()->translate(QStringLiteral("Search"), QStringLiteral("搜索")));
    connect(this, &QLineEdit::textChanged, this, &TBSearchBox::onSearchContentChanged);
}

bool TBSearchBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == clearButton) {
        if (event->type() == QEvent::Enter)
            clearButton->setIcon(QIcon(QStringLiteral(":/images/cancel_icon_ffffff.png")));
        else if (event->type() == QEvent::Leave)
            clearButton->setIcon(QIcon(QStringLiteral(":/images/cancel_icon_e6e6e6.png")));
    }
    // The event is passed on, so the button still handles it.
    return QLineEdit::eventFilter(watched, event);
}

void TBSearchBox::onSearchContentChanged(QString searchContent)
{
    if (!searchContent.isEmpty()) {
        // Only the change from empty to filled needs this; the margin keeps text from running
        // under the button.
        if (clearButton->isHidden()) {
            clearButton->show();
            setTextMargins(0, 0, clearButton->width(), 0);
        }
        emit sigSearchContentChanged(searchContent);
    } else {
        clearButton->hide();
        emit sigCancelSearch();
    }
}
