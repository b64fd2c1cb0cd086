#pragma once

// Internal state of TBDevice, shared by its implementation files.

#include "tbdevice.h"
#include "tbdeviceframing.h"
#include "tbdevicetransport.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class SystemNotificationSource;

struct TBDevice::Private
{
    struct OutFrame
    {
        QByteArray bytes;
        quint8 command = 0;
        qint64 payloadBytes = 0;
        int transferId = 0;
        qint64 transferUnits = 0;
        bool transferLast = false;
        bool coalescableBrightness = false;
        // Part of a page (key images, clears, finish): waits while a logo transfer runs.
        bool pageFrame = false;
        bool isFinish = false;
    };

    struct Transfer
    {
        qint64 done = 0;
    };

    LanguageUtilities* language = nullptr;

    // Set-up, guarded by m.
    int screenOffAction = 0;
    QString softwareUUID;
    QString deviceUUID;
    bool supportBrightness = false;
    bool supportLogoAfterUpload = false;
    int logoDisplayMs = 3000;
    bool supportVersion = false;
    bool lamp = false;
    QList<QPair<QString, QString>> setupLog;

    // Identity of the open device, guarded by m.
    int vid = 0;
    int pid = 0;
    QString serial;
    QString firmware;
    QString hardware;
    QString path;
    double timeScale = 1.0;

    std::atomic<bool> open {false};
    std::atomic<bool> unsupported {false};
    std::atomic<bool> sleeping {false};
    std::atomic<bool> heartbeat {false};
    std::atomic<bool> logoInProgress {false};
    std::atomic<bool> restoreAfterLogo {false};
    std::atomic<int> brightness {50};

    // The queue and the priority lane, guarded by m.
    std::mutex m;
    std::condition_variable cv;
    std::deque<OutFrame> queue;
    std::deque<OutFrame> priority;
    qint64 queuedBytes = 0;
    bool tooMuchReported = false;
    bool lastQueuedWasPage = false;  // a finish belongs to what came before it
    bool closing = false;
    QHash<int, Transfer> transfers;
    int nextTransferId = 1;

    // Open, close and loss run one at a time.
    std::recursive_mutex lifecycle;
    std::unique_ptr<TBDeviceTransport> transport;
    TBDeviceFraming::StreamReader reader;
    std::thread sendThread;
    std::thread readThread;
    std::atomic<bool> abortWrite {false};
    std::atomic<bool> stopRead {false};
    // An eventfd the read thread waits on beside the deck; the close makes it readable.
    int readWake = -1;
    std::atomic<int> generation {0};

    // Screen-off countdown (GUI thread only).
    QTimer* screenOffTimer = nullptr;
    std::atomic<qint64> storedScreenOffMs {0};
    std::atomic<bool> followSystem {false};
    QPointer<SystemNotificationSource> screenSaverSource;
};
