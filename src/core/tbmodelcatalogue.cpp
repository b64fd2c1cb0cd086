/*
 * Holds the deck models in one table and answers lookups in it by model id, display name, USB id
 * and layout family. The first call of catalogue() builds the rows with their names and USB ids,
 * lets fillModelColumns add the other columns and then indexes the rows by their position. The
 * public lookups go through catalogue(), directly or by way of models() and find(), so no separate
 * start-up call is needed. Nothing changes the table afterwards, which keeps the references and
 * pointers it hands out valid. Row order has a meaning: it settles ties between models that share
 * a USB id.
 */
#include "core/tbmodelcatalogue.h"

#include <QHash>

namespace {

// Ordered by layout family, so the default device of an edition that supports
// every model is the classic fifteen-key deck. Models without a USB id are
// reached by name only (network decks, or ids nobody has recorded yet).
QVector<TBModelInfo> buildModels()
{
    // A row's position becomes its number in the indexes and its rank where several models share a
    // USB id: for 0x5548/0x6670, "TessaBoard[428S]" is listed before "VL-G8958A" and wins when
    // nothing else decides. The blank at the end of "QVox-W8 " and "QVox-W8E " is part of the id;
    // without it they would collide with the rows of the same name that have other USB ids.
    return {
        TBModelInfo(QStringLiteral("TessaBoard[428]")),
        TBModelInfo(QStringLiteral("428V8")).usb(0x6603, 0x1005),
        TBModelInfo(QStringLiteral("BX995V3")).usb(0x0200, 0x3000),
        TBModelInfo(QStringLiteral("428V8E")).usb(0x6603, 0x1006),
        TBModelInfo(QStringLiteral("VL-G8957")),
        TBModelInfo(QStringLiteral("TessaBoard[428V4]")).usb(0x5500, 0x1001),
        TBModelInfo(QStringLiteral("428V49")).usb(0x6603, 0x1010),
        TBModelInfo(QStringLiteral("RapidTapsPro")).usb(0x0E00, 0x1000),
        TBModelInfo(QStringLiteral("BX-995")).usb(0x0200, 0x1000),
        TBModelInfo(QStringLiteral("DirectorModuleOptic02")).usb(0x0A00, 0x1000),
        TBModelInfo(QStringLiteral("CastingTileOne")).usb(0x0100, 0x1000),
        TBModelInfo(QStringLiteral("R3")).usb(0x3142, 0x0007),
        TBModelInfo(QStringLiteral("FY89")).usb(0x0500, 0x1000),
        TBModelInfo(QStringLiteral("QTV428-ARA")).usb(0x0700, 0x1000),
        TBModelInfo(QStringLiteral("QTV428_O")).usb(0x0900, 0x1000),
        TBModelInfo(QStringLiteral("TessaBoard[429]")),
        TBModelInfo(QStringLiteral("VUNE")).usb(0x5548, 0x6673),
        TBModelInfo(QStringLiteral("YT1IN7")).usb(0x0100, 0x1004),
        TBModelInfo(QStringLiteral("Y71V25")).usb(0x6603, 0x1009),
        TBModelInfo(QStringLiteral("TessaBoard[428S]")).usb(0x5548, 0x6670),
        TBModelInfo(QStringLiteral("G8958A")).usb(0x1500, 0x1000),
        TBModelInfo(QStringLiteral("428S-R")).usb(0x1100, 0x1000),
        TBModelInfo(QStringLiteral("UVRA-STREAM")).usb(0x1000, 0x1000),
        TBModelInfo(QStringLiteral("RapidTapsProV2")).usb(0x0E00, 0x1001),
        TBModelInfo(QStringLiteral("JU-996")).usb(0x0100, 0x1001),
        TBModelInfo(QStringLiteral("KQT-ONE")).usb(0x0B00, 0x1000),
        TBModelInfo(QStringLiteral("VB795")).usb(0x0C00, 0x1000),
        TBModelInfo(QStringLiteral("DirectorModuleOptic01")).usb(0x0A00, 0x1001),
        TBModelInfo(QStringLiteral("VL-G8958A")).usb(0x5548, 0x6670),
        TBModelInfo(QStringLiteral("ZUL798")).usb(0x5548, 0x6674),
        TBModelInfo(QStringLiteral("ZUL798E")).usb(0x0300, 0x1010),
        TBModelInfo(QStringLiteral("ZUL798R")).usb(0x0300, 0x1020),
        TBModelInfo(QStringLiteral("PK779")).usb(0x0400, 0x1000),
        TBModelInfo(QStringLiteral("GH57")).usb(0x0500, 0x1001),
        TBModelInfo(QStringLiteral("ZOKA_R79")).usb(0x0600, 0x1000),
        TBModelInfo(QStringLiteral("Talsen_R79")).usb(0x0600, 0x1000),
        TBModelInfo(QStringLiteral("QTV428S-ARA")).usb(0x0700, 0x1001),
        TBModelInfo(QStringLiteral("YT1IN7-7")).usb(0x0100, 0x1005),
        TBModelInfo(QStringLiteral("YT-4")).usb(0x0100, 0x1006),
        TBModelInfo(QStringLiteral("J224")).usb(0x1200, 0x2000),
        TBModelInfo(QStringLiteral("QVox-W8")).usb(0x6602, 0x1000),
        TBModelInfo(QStringLiteral("W8-R")).usb(0x1100, 0x1001),
        TBModelInfo(QStringLiteral("QVox-W8 ")).usb(0x6603, 0x1002),
        TBModelInfo(QStringLiteral("TB74W8V25")).usb(0x0B00, 0x3000),
        TBModelInfo(QStringLiteral("LP554")).usb(0x1500, 0x3001),
        TBModelInfo(QStringLiteral("UVRADIALV25")).usb(0x1000, 0x3000),
        TBModelInfo(QStringLiteral("G8953A")).usb(0x1500, 0x3000),
        TBModelInfo(QStringLiteral("QVox-W8E ")).usb(0x6603, 0x1003),
        TBModelInfo(QStringLiteral("W8E")).usb(0x0200, 0x2000),
        TBModelInfo(QStringLiteral("PK73W8")).usb(0x0400, 0x1002),
        TBModelInfo(QStringLiteral("PK73W8V25")).usb(0x0400, 0x3002),
        TBModelInfo(QStringLiteral("KQT-TWOV25")).usb(0x0B00, 0x1001).v25Firmware(),
        TBModelInfo(QStringLiteral("KQT-TWO")).usb(0x0B00, 0x1001),
        TBModelInfo(QStringLiteral("QVox-W8E")).usb(0x6602, 0x1002),
        TBModelInfo(QStringLiteral("ZUL58")).usb(0x0300, 0x1001),
        TBModelInfo(QStringLiteral("ZUL58E")).usb(0x0300, 0x1002),
        TBModelInfo(QStringLiteral("ZUL58R")),
        TBModelInfo(QStringLiteral("ZUL58V25")).usb(0x0300, 0x3001),
        TBModelInfo(QStringLiteral("ZUL58EV25")).usb(0x0300, 0x3002),
        TBModelInfo(QStringLiteral("ZUL58RV25")).usb(0x0300, 0x3003),
        TBModelInfo(QStringLiteral("RapidTapsProKB")).usb(0x0E00, 0x1002),
        TBModelInfo(QStringLiteral("J-224")),
        TBModelInfo(QStringLiteral("QVox-W6")).usb(0x6602, 0x1001),
        TBModelInfo(QStringLiteral("W6V25")).usb(0x0200, 0x3001),
        TBModelInfo(QStringLiteral("ZUL59EV25")).usb(0x0300, 0x3004),
        TBModelInfo(QStringLiteral("ZUL59V25")).usb(0x0300, 0x3006),
        TBModelInfo(QStringLiteral("ZUL59RV25")).usb(0x0300, 0x3005),
        TBModelInfo(QStringLiteral("PK75W6V25")).usb(0x0400, 0x3001),
        TBModelInfo(QStringLiteral("TB76W6V25")).usb(0x0B00, 0x3001),
        TBModelInfo(QStringLiteral("QVox-W6E")).usb(0x6603, 0x1007),
        TBModelInfo(QStringLiteral("RJ10")).usb(0x1200, 0x2000),
        TBModelInfo(QStringLiteral("EH_T755")).usb(0x0D00, 0x1000),
        TBModelInfo(QStringLiteral("QVox-W3")).usb(0x5548, 0x6671),
        TBModelInfo(QStringLiteral("TessaBoard[421]")).usb(0x5548, 0x6668),
        TBModelInfo(QStringLiteral("tessaboard421")).usb(0x5548, 0x6669),
        TBModelInfo(QStringLiteral("ZUL179")).usb(0x5548, 0x6672),
        TBModelInfo(QStringLiteral("U-Arc")).usb(0x5548, 0x6672),
        TBModelInfo(QStringLiteral("YT-7")).usb(0x0100, 0x1003),
        TBModelInfo(QStringLiteral("PK718")).usb(0x0400, 0x1001),
        TBModelInfo(QStringLiteral("QTV421_QF")).usb(0x0800, 0x1000),
        TBModelInfo(QStringLiteral("QVox-W7")).usb(0x6603, 0x1011),
        TBModelInfo(QStringLiteral("OT7")).usb(0x0B00, 0x3000),
        TBModelInfo(QStringLiteral("TB73W7V25")).usb(0x0B00, 0x3002),
        TBModelInfo(QStringLiteral("QVox-W7E")).usb(0x6603, 0x1000),
        TBModelInfo(QStringLiteral("TessaBoard[5751D]")).usb(0x5548, 0x6667),
        TBModelInfo(QStringLiteral("PK74P1")).usb(0x0400, 0x1003),
        TBModelInfo(QStringLiteral("JU-9982")).usb(0x0100, 0x1002),
        TBModelInfo(QStringLiteral("TessaBoard[847D]")).usb(0x5548, 0x6665),
        TBModelInfo(QStringLiteral("E8")).usb(0x5548, 0x6666),
        TBModelInfo(QStringLiteral("U753")).usb(0x0600, 0x3001),
        TBModelInfo(QStringLiteral("RUVOSAL")),
        TBModelInfo(QStringLiteral("FY37")).usb(0x0500, 0x1002),
        TBModelInfo(QStringLiteral("Sculpt_Max")),
        TBModelInfo(QStringLiteral("G8954A")),
        TBModelInfo(QStringLiteral("TessaBoard[423]")),
        // A secondary-screen deck known by name only: listed so that the action
        // list and the search bar can offer it the secondary-screen actions.
        TBModelInfo(QStringLiteral("KE-NIMBUS_NEST")),
        TBModelInfo(QStringLiteral("TessaBoard-855")),
    };
}

struct Catalogue
{
    // The rows are built before the constructor body runs. The three indexes hold row numbers into
    // this vector, so a row moved or removed after construction would leave them pointing at the
    // wrong model.
    QVector<TBModelInfo> models = buildModels();
    QHash<QString, int> byId;
    QHash<QString, int> byName;
    QHash<quint32, QVector<int>> byUsbId;

    Catalogue()
    {
        // The vector is handed over as an argument because the static in catalogue() is still
        // being initialised here: a call of models() or find() from inside the filling would enter
        // that initialisation a second time.
        TBModelCatalogue::fillModelColumns(models);
        for (int i = 0; i < models.size(); ++i) {
            const TBModelInfo& m = models.at(i);
            // A repeated model id would replace the earlier number, so ids have to be unique.
            // Display names are treated the other way round below: the first row keeps the name.
            byId.insert(m.modelId, i);
            if (!byName.contains(m.displayName))
                byName.insert(m.displayName, i);
            // Rows at 0/0 stay out of the index; otherwise every model known by name only would
            // answer to USB id 0/0.
            if (m.hasUsbId())
                byUsbId[usbKey(m.vendorId, m.productId)].append(i);
        }
    }

    // Puts the vendor id in the upper and the product id in the lower 16 bits: 0x6603 and 0x1005
    // give 0x66031005. The masks also fold values outside 16 bits into range, -1 becoming 0xFFFF,
    // which is why modelIdForUsbId checks the range before it asks for a key.
    static quint32 usbKey(int vid, int pid)
    {
        return (quint32(vid & 0xFFFF) << 16) | quint32(pid & 0xFFFF);
    }
};

const Catalogue& catalogue()
{
    // Built by the first caller; the language makes other threads wait until the construction is
    // finished.
    static const Catalogue c;
    return c;
}

}  // namespace

const QVector<TBModelInfo>& TBModelCatalogue::models()
{
    return catalogue().models;
}

const TBModelInfo* TBModelCatalogue::find(const QString& modelId)
{
    const Catalogue& c = catalogue();
    const auto it = c.byId.constFind(modelId);
    // The pointer goes to the shared row itself, not to a copy, and a missing id gives null, which
    // callers have to test. row() spares them the test.
    return it == c.byId.constEnd() ? nullptr : &c.models.at(*it);
}

const TBModelInfo& TBModelCatalogue::row(const QString& modelId)
{
    // One static fallback row with an empty id, so the returned reference outlives the call. Since
    // it is no member of the table, a caller can tell it by its empty modelId.
    static const TBModelInfo none{QString()};
    const TBModelInfo* info = find(modelId);
    return info ? *info : none;
}

QStringList TBModelCatalogue::modelIds()
{
    QStringList ids;
    for (const TBModelInfo& m : models())
        ids.append(m.modelId);
    return ids;
}

QStringList TBModelCatalogue::modelIdsForUsbId(int vid, int pid)
{
    const Catalogue& c = catalogue();
    QStringList ids;
    // An id that no row has yields an empty vector here and so an empty list, not UnknownDevice.
    for (int i : c.byUsbId.value(Catalogue::usbKey(vid, pid)))
        ids.append(c.models.at(i).modelId);
    return ids;
}

QString TBModelCatalogue::modelIdForUsbId(int vid, int pid, bool isV25Device,
                                          const std::function<bool(const QString&)>& isSupported)
{
    if (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF)
        return QString::fromLatin1(UnknownDevice);
    const Catalogue& c = catalogue();
    const QVector<int> rows = c.byUsbId.value(Catalogue::usbKey(vid, pid));
    if (rows.isEmpty())
        return QString::fromLatin1(UnknownDevice);
    // A single row is returned as it is: neither isV25Device nor isSupported is asked, so the
    // result can be a model the edition does not support.
    if (rows.size() == 1)
        return c.models.at(rows.first()).modelId;

    // The firmware generation separates the rows only if one of them is a V25 row. For
    // 0x0B00/0x1001 that is "KQT-TWOV25", and isV25Device = false leaves "KQT-TWO" as the one
    // candidate. "ZOKA_R79" and "Talsen_R79" at 0x0600/0x1000 have no V25 row, so both stay and
    // isSupported decides.
    bool generations = false;
    for (int i : rows)
        generations = generations || c.models.at(i).isV25Firmware;
    QVector<int> candidates;
    for (int i : rows) {
        if (!generations || c.models.at(i).isV25Firmware == isV25Device)
            candidates.append(i);
    }
    // Were all rows of an id V25 rows and the device an older one, none would be left; going back
    // to all of them keeps first() below valid.
    if (candidates.isEmpty())
        candidates = rows;
    // The default argument is an empty function, and calling that would throw.
    if (isSupported) {
        for (int i : candidates) {
            if (isSupported(c.models.at(i).modelId))
                return c.models.at(i).modelId;
        }
    }
    return c.models.at(candidates.first()).modelId;
}

QString TBModelCatalogue::modelIdForDisplayName(const QString& displayName)
{
    const Catalogue& c = catalogue();
    // The comparison is exact, blanks and case included. A row that sets no name of its own is
    // found by its model id, because the constructor copies the id into displayName.
    const auto it = c.byName.constFind(displayName);
    return it == c.byName.constEnd() ? QString() : c.models.at(*it).modelId;
}

QStringList TBModelCatalogue::layoutFamilyModels(int family)
{
    QStringList ids;
    // Walks the whole table, as families have no index. Family 0 returns the models that no layout
    // family names, such as "FY37".
    for (const TBModelInfo& m : models()) {
        if (m.layoutFamily == family)
            ids.append(m.modelId);
    }
    return ids;
}
