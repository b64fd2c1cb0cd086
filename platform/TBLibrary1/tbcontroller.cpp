/*
 * Each write or delete builds a keychain job that runs on after the call returns; a failure shows
 * only as a log line, so the caller gets no result. The single instance is created by the first
 * call of instance() and lives until release().
 */
#include "tbcontroller.h"

#include <QDebug>

#include <qt5keychain/keychain.h>

TBController* TBController::self = nullptr;

TBController* TBController::instance(QObject*, QObject*)
{
    if (!self)
        self = new TBController();
    return self;
}

void TBController::release()
{
    delete self;
    self = nullptr;
}

TBController::TBController() = default;

TBController::~TBController()
{
    if (self == this)
        self = nullptr;
}

QString TBController::serviceName()
{
    return QStringLiteral("keychain.tessaboard.project.app");
}

void TBController::writeKey(QString key, QString text)
{
    auto* job = new QKeychain::WritePasswordJob(serviceName());
    // The secret goes to the keychain or nowhere: never into a plain file.
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    job->setTextData(text);
    // The key is captured by copy, because the job finishes after the parameter is gone.
    QObject::connect(job, &QKeychain::Job::finished, [key](QKeychain::Job* finished) {
        if (finished->error() != QKeychain::NoError)
            qWarning() << "keychain: cannot store the settings of" << key << ":" << finished->errorString();
    });
    job->start();
}

void TBController::deleteKey(QString key)
{
    auto* job = new QKeychain::DeletePasswordJob(serviceName());
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, [key](QKeychain::Job* finished) {
        // Deleting a key that was never stored already has the wanted result, so EntryNotFound is
        // not logged.
        if (finished->error() != QKeychain::NoError && finished->error() != QKeychain::EntryNotFound)
            qWarning() << "keychain: cannot delete the settings of" << key << ":" << finished->errorString();
    });
    job->start();
}
