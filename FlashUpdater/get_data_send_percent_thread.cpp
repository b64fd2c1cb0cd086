/*
 * Passes on, as a signal, a progress byte that another program keeps in a file. run() maps the
 * file, tries again every 10 ms while that fails, and maps it anew when the file is found empty.
 * It ends after sending 100 or when an interruption is requested, which it checks on each pass.
 */
#include "get_data_send_percent_thread.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <cstdio>

namespace bip = boost::interprocess;

QString Get_Data_Send_Percent_thread::percentFilePath()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/Send_Data_Percent");
}

void Get_Data_Send_Percent_thread::run()
{
    const QString path = percentFilePath();
    const QByteArray native = path.toLocal8Bit();
    bool missingTold = false;
    while (!isInterruptionRequested()) {
        try {
            bip::file_mapping file(native.constData(), bip::read_only);
            bip::mapped_region region(file, bip::read_only);
            // volatile makes each pass read the byte afresh, since another process changes it
            // unseen by the compiler.
            const volatile qint8* percent = static_cast<const volatile qint8*>(region.get_address());
            for (;;) {
                if (isInterruptionRequested())
                    return;
                // A file cut short under the mapping cannot be read: map it again.
                if (QFileInfo(path).size() < 1)
                    break;
                const qint8 value = percent[0];
                // The last value is sent before the thread ends, because the window shows its
                // success box on 100.
                if (value == 100) {
                    emit Send_Data_Percent_Signal(value);
                    msleep(10);
                    return;
                }
                emit Send_Data_Percent_Signal(value);
                msleep(10);
            }
        } catch (const bip::interprocess_exception&) {
            // Said once: the outside program may take a while to create it.
            if (!missingTold) {
                fputs("获取共享内存区域失败!\n", stdout);
                fflush(stdout);
                missingTold = true;
            }
            msleep(10);
        }
    }
}
