// A process killed in the middle of saving never leaves a manifest that does
// not parse: each round starts a child that saves without pause and kills it.
#include <QProcess>
#include <QRandomGenerator>

#include "profiletestkit.h"

using namespace ProfileTestKit;

class TestProfileCrash : public QObject
{
    Q_OBJECT

private slots:
    void killDuringSaves();
};

void TestProfileCrash::killDuringSaves()
{
    freshStart();
    const ProfileData profile = TBProfileManager::instance()->createProfile(modelA(), QString());
    TBProfileManager::release();
    for (int round = 0; round < 12; ++round) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(PROFILE_SAVE_LOOP), {profile.profileName, profile.profilePath});
        QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
        QVERIFY(child.waitForReadyRead(10000));
        // Let it run into some later save at a different point each round.
        QTest::qWait(QRandomGenerator::global()->bounded(5, 60));
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        QVERIFY2(parses(manifestOf(profile)), qPrintable(QStringLiteral("round %1").arg(round)));
        const QJsonObject actions = readJson(manifestOf(profile)).value("Actions").toObject();
        QVERIFY(!actions.isEmpty());
        for (const QString& backup : {QStringLiteral(".bak0"), QStringLiteral(".bak1")}) {
            if (QFileInfo::exists(manifestOf(profile) + backup))
                QVERIFY(parses(manifestOf(profile) + backup));
        }
    }
    // Whatever the kills left behind, the store starts on a good manifest.
    TBProfileManager::instance()->restoreBackup(profile.profileName);
    QVERIFY(!TBProfileManager::instance()->loadProfile(profile.profileName).isEmpty());
}

QTEST_MAIN(TestProfileCrash)
#include "tst_profilecrash.moc"
