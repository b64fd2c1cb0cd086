#pragma once

// Small helpers shared by the inspector's native pages, their fill steps and
// their writers.
#include "languageutilities.h"
#include "tbcoreconfiguration.h"

#include <QHBoxLayout>
#include <QLabel>

namespace InspectorPageKit {

inline QString translated(const char* key, const char* fallback)
{
    return LanguageUtilities::instance()->translate(QString::fromLatin1(key), QString::fromUtf8(fallback));
}

inline bool isEdition(const char* id)
{
    return TBCoreConfiguration::getSoftwareUUID() == QLatin1String(id);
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

} // namespace InspectorPageKit
