#pragma once

#include <QObject>
#include <QString>

// Stores plugin global settings in the user's keychain under the program's
// service name, where the canvas later reads them back with
// QKeychain::ReadPasswordJob. Writes and deletes are fire and forget: the
// keychain runs its jobs one after another in start order, so a later read
// sees an earlier write.
class TBController : public QObject
{
    Q_OBJECT

public:
    // The arguments are accepted for the callers' sake and not used.
    static TBController* instance(QObject* unused1 = nullptr, QObject* unused2 = nullptr);
    static void release();

    static QString serviceName();

    void writeKey(QString key, QString text);
    void deleteKey(QString key);

private:
    TBController();
    ~TBController() override;

    static TBController* self;
};
