#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// One deck model: every per-model fact lives in its row. Rows are written with
// chained setters so a new column is one member, one setter and a call on the
// rows that need something other than its default.
struct TBModelInfo
{
    explicit TBModelInfo(const QString& modelId) : modelId(modelId), displayName(modelId) {}

    TBModelInfo& usb(quint16 vid, quint16 pid)
    {
        vendorId = vid;
        productId = pid;
        return *this;
    }
    TBModelInfo& name(const QString& defaultDisplayName)
    {
        displayName = defaultDisplayName;
        return *this;
    }
    TBModelInfo& v25Firmware()
    {
        isV25Firmware = true;
        return *this;
    }

    bool hasUsbId() const { return vendorId != 0 || productId != 0; }

    QString modelId;      // compared exactly; a few ids end in a blank
    QString displayName;  // the name shown when the edition names the model no other way
    quint16 vendorId = 0;  // 0/0: the deck is not found by its USB id
    quint16 productId = 0;
    // Shares its USB id with the model of the older firmware; the top-level
    // setting "isV25Device" tells the two apart.
    bool isV25Firmware = false;
};

// The table of deck models. Read-only after its first use, so any thread may
// read it.
class TBModelCatalogue
{
public:
    static constexpr const char* UnknownDevice = "UnknownDevice";

    static const QVector<TBModelInfo>& models();
    static const TBModelInfo* find(const QString& modelId);
    static bool contains(const QString& modelId) { return find(modelId) != nullptr; }
    static QStringList modelIds();

    // The models answering to one USB id, in table order.
    static QStringList modelIdsForUsbId(int vid, int pid);

    // The model of a USB id: UnknownDevice when no row has it. Where two rows
    // share the id, the one of the firmware generation isV25Device names wins if
    // the pair differs by generation; otherwise the first the edition supports
    // (isSupported), else the first listed.
    static QString modelIdForUsbId(int vid, int pid, bool isV25Device,
                                   const std::function<bool(const QString&)>& isSupported = {});

    // The model whose default display name this is; "" for none.
    static QString modelIdForDisplayName(const QString& displayName);
};
