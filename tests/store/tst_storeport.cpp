// The store's fixed port, taken by someone else: the server moves to a random
// port of its own and answers there.
#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>

#include "TBStore/tbstore.h"
#include "storepagekit.h"

namespace {

// Occupies the store's default port, then follows the store's move to another one through its log
// messages. recordMessage() stores each message and passes it on, and recorded() hands out a copy.
// The mutex guards the list because a message handler runs on whichever thread logs.
QMutex messagesMutex;
QStringList messages;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        // The inner block frees the mutex before the previous handler runs, so a slow handler does
        // not hold up readers of the list.
        QMutexLocker lock(&messagesMutex);
        messages << message;
    }
    previousHandler(type, context, message);
}

QStringList recorded()
{
    QMutexLocker lock(&messagesMutex);
    return messages;
}

}  // namespace

class TestStorePort : public QObject
{
    Q_OBJECT

private slots:
    void takenPortMovesToAnother()
    {
        QCOMPARE(qEnvironmentVariable("TB_STORE_SERVER_PORT"), QString());
        // Held here, or by another program: either way the store cannot have it.
        QTcpServer holder;
        holder.listen(QHostAddress::LocalHost, TBStore::defaultPort);
        // Installed before the store is constructed, so that messages from its constructor are
        // caught too.
        previousHandler = qInstallMessageHandler(recordMessage);

        TBStore store;
        QTRY_VERIFY_WITH_TIMEOUT(recorded().filter("listen successful").size() == 1, 10000);
        qInstallMessageHandler(previousHandler);
        const QStringList lines = recorded();
        QVERIFY2(lines.filter(QRegularExpression("^Faild to listen store websocket server with port 56018 because of "))
                         .size() >= 1,
                 qPrintable(lines.join('\n')));
        const QString success = lines.filter("listen successful").first();
        // Ties the logged number to port(), which the page below connects to.
        QCOMPARE(success, QStringLiteral("Store websocket server listen successful with port: %1").arg(store.port()));
        QVERIFY(store.port() >= 1024);
        QVERIFY(store.port() != TBStore::defaultPort);

        StorePage page;
        QVERIFY(page.start());
        QVERIFY(page.open("a", store.port()));
        QVERIFY(page.fence("a", "moved") >= 0);
    }
};

QTEST_MAIN(TestStorePort)
#include "tst_storeport.moc"
