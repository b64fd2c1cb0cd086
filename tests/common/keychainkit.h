#pragma once

// Reads a plugin's global settings straight from the keychain, as the canvas
// does: a job of its own, released later. Needs qt5keychain.
#include <QSignalSpy>
#include <QString>

#include <qt5keychain/keychain.h>

#include "tbcontroller.h"

namespace KeychainKit {

struct ReadResult
{
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
    bool finished = false;
};

inline ReadResult read(const QString& key)
{
    ReadResult result;
    auto* job = new QKeychain::ReadPasswordJob(TBController::serviceName());
    job->setAutoDelete(false);
    job->setKey(key);
    QSignalSpy finished(job, &QKeychain::Job::finished);
    job->start();
    if (finished.count() > 0 || finished.wait(10000)) {
        result.finished = true;
        result.error = job->error();
        result.text = job->textData();
    }
    job->deleteLater();
    return result;
}

}  // namespace KeychainKit
