#include "languageutilities.h"
#include "screenshot.h"
#include "snapgrabberoptions.h"
#include "snapgrabberwidget.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The overlay paints in software only; loading the X11 GL integration with
    // the first window would cost more than the rest of the start together.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    // The program ends with the overlay's destruction, or later while it holds
    // the clipboard: not when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    const SnapGrabberOptions options = SnapGrabberOptions::fromArguments(QApplication::arguments());

    LanguageUtilities* translator = LanguageUtilities::instance();
    translator->initLanguage(options.editionId);
    translator->setCurrentLanguage(options.language);

    // The overlay exists before the shape options, which live in it.
    Screenshot* overlay = Screenshot::instance(translator, nullptr);
    overlay->isRoundRect = options.shaped;
    overlay->cornerRadius = options.cornerRadius;
    overlay->isTBScale = options.aspectLock;
    overlay->isEllipse = options.ellipse;
    overlay->targetSize = options.targetSize;

    int result = 0;
    {
        SnapGrabberWidget widget(overlay);
        widget.start();
        result = app.exec();
    }
    LanguageUtilities::release();
    return result;
}
