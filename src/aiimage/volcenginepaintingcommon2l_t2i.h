#pragma once

#include <QWidget>

// The text-to-image form ("commonT2IWidgetObj"): the prompt, the schedule
// configuration and numbers, read by the page by object name.
class volcenginePaintingCommon2L_T2I : public QWidget
{
    Q_OBJECT

public:
    explicit volcenginePaintingCommon2L_T2I(QWidget* parent = nullptr);
};
