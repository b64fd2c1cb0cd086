#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegExp>
#include <QWidget>

class QLineEdit;

// The network address of the deck that can join the network: MAC, IP address,
// mask and gateway, each marked well-formed or not inside its line edit, kept
// in <config>/TessaBoardDeviceAddress.json as typed. The settings upload reads
// the same file and sends it to the deck only when it is well-formed.
class TBDeviceAddress : public QWidget
{
    Q_OBJECT

public:
    explicit TBDeviceAddress(QWidget* parent = nullptr);
    ~TBDeviceAddress() override;

    // <config>/TessaBoardDeviceAddress.json; an empty document when it cannot
    // be opened (broken JSON gives the null document the parser returns).
    static QJsonDocument readDeviceAddressFile();
    // Replaces the file with the object in compact JSON; false (one warning)
    // when it cannot be written.
    static bool writeDeviceAddressFile(const QJsonObject& object);
    // Whether every address member the object holds passes its test (an empty
    // one fails); *firstBad names the first that does not.
    static bool isWellFormed(const QJsonObject& object, QString* firstBad = nullptr);

public slots:
    void macChanged(QString macString);
    void ipChanged(QString ipString);
    void maskChanged(QString maskString);
    void gatewayChanged(QString gatewayString);

private:
    QLineEdit* addRow(const QString& caption, const QString& placeholder, const QString& value,
                      const QString& validator, const char* actionName, bool wellFormed);
    void store(QLineEdit* edit, const QString& key, const QString& text, const char* actionName, bool wellFormed);
    static bool isMac(const QString& text);
    static bool isIPv4(const QString& text);
};
