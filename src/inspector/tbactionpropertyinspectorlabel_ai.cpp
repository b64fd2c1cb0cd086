// The icon box's AI image page: one page per box, its confirmed picture taken
// as the key icon.
#include "inspector/tbactionpropertyinspectorlabel.h"

#include "aiimage/doubaoaifeaturepage.h"

void TBActionPropertyInspectorLabel::doubaoGenerateImageFeature()
{
    if (!aiPage) {
        // A window of its own, without parent; it goes when the box goes.
        aiPage = new douBaoAIFeaturePage(nullptr);
        connect(aiPage, &douBaoAIFeaturePage::confirmBtnClicked, this, &TBActionPropertyInspectorLabel::printOnScreen);
        connect(this, &QObject::destroyed, aiPage, &QObject::deleteLater);
    }
    aiPage->show();
}

void TBActionPropertyInspectorLabel::printOnScreen(const QPixmap& picture)
{
    loadPixmap(picture, QStringLiteral("png"));
    aiPage = nullptr;
}
