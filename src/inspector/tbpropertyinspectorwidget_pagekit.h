#pragma once

// Small helpers shared by the inspector's native pages, their fill steps and
// their writers.
#include "core/tbcoreconfiguration.h"
#include "inspector/tbbaseselectbutton.h"
#include "languageutilities.h"
#include "profiles/tbprofilemanager.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>

namespace InspectorPageKit {

inline QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Every page row starts with a caption of this form; an empty one keeps the
// row's control aligned with the rows above.
inline QLabel* pageCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedSize(80, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

inline QHBoxLayout* rowLayout()
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// How many pages the stored profile has.
inline int pageCount(const QString& profileName, const QString& profilePath)
{
    return TBProfileManager::instance()
        ->getPages(profileName, profilePath)
        .value(QStringLiteral("Pages"))
        .toArray()
        .size();
}

// The page select offers the numbers 1 to pages.
inline void setPageChoices(TBBaseSelectButton* select, int pages)
{
    select->clear();
    for (int i = 1; i <= pages; ++i)
        select->addItem(QString::number(i));
}

} // namespace InspectorPageKit
