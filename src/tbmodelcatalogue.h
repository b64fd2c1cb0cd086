#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// One hardware key of a model at its logical cell: the canvas column and row the
// profile stores it under ("column,row").
struct TBKeyCell
{
    int key = -1;
    int column = -1;
    int row = -1;
};

// How a model's key image size is chosen (the size column gives the base size).
enum class TBKeyImageRule {
    Fixed,            // keyImageSize for every controller
    LargeIconMode,    // 126 x 126 with the "LargeIcon" setting, else keyImageSize
    WideKnob,         // 176 x 112 for "Knob" cells, else keyImageSize
    SmallInformation, // 80 x 80 for "Information" cells, else keyImageSize
    SmallCell,        // 80 x 80 when the cell is 44 x 44, else keyImageSize
    RevisionFlag      // keyImageSize when the model's revision flag is true or unknown, else 70 x 70
};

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

    // The columns below are filled from the tables of tbmodelcatalogue_columns.cpp.
    int layoutFamily = 0;   // the canvas block that builds the model's cells; 0: none
    int routingFamily = 0;  // how key events reach the cells; 0: none
    int deviceType = 0;     // "type" of the device info plugins receive
    int gridColumns = 0;    // the logical grid that every key cell lies in
    int gridRows = 0;
    QVector<TBKeyCell> keys;  // every hardware key with its cell; empty: no key map
    QHash<int, int> cellKeys; // creation index -> key number, where it is not index + 1
    TBKeyImageRule keyImageRule = TBKeyImageRule::Fixed;
    QSize keyImageSize{96, 96};
    int revisedRotation = 0;  // degrees key images turn while the revision flag is true
    bool animatedImages = false;
    int titleFontSize = 8;  // font size of a key title whose state names none
    bool firmwareVersion = false;  // reports its firmware version
    bool adjustableBrightness = false;
    bool logoAfterUpload = false;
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

    // Fills the per-model columns of the table (called once, when it is built).
    static void fillModelColumns(QVector<TBModelInfo>& models);

    // The model whose default display name this is; "" for none.
    static QString modelIdForDisplayName(const QString& displayName);
};
