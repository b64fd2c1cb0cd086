#include "flashupdater.h"

#include <QApplication>
#include <QIcon>

static void initResources() { Q_INIT_RESOURCE(flashupdater); }

namespace {
// A USB id on the command line: a decimal number from 1 to 65535.
bool parseId(const char* text, quint16* id)
{
    bool ok = false;
    const uint v = QString::fromLocal8Bit(text).toUInt(&ok, 10);
    if (!ok || v < 1 || v > 65535)
        return false;
    *id = quint16(v);
    return true;
}
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    initResources();
    FlashUpdater window;
    window.Set_Background_Images({QStringLiteral(":/Image/428-1600x800.png")});
    if (argc == 5) {
        quint16 vid = 0, pid = 0;
        window.setWindowIcon(QIcon(QString::fromLocal8Bit(argv[4])));
        if (parseId(argv[1], &vid) && parseId(argv[2], &pid)) {
            window.Set_Device_Id(vid, pid);
            window.Set_Firmware_File(QString::fromLocal8Bit(argv[3]));
            window.Update_Firmware();
        } else {
            // Ids that are no USB id would open nothing and poll for minutes.
            window.Refuse_Device_Id();
        }
        // A window closed while the upload ran would leave the loop waiting for nothing.
        if (window.isClosing())
            return 0;
    } else {
        window.Check_Image_Device();
    }
    return app.exec();
}
