#pragma once

#include <QList>

class QMimeData;
class QString;
class QWidget;
class PasteWidget;
class TBActionTreeWidget;
class TBSearchWidget;

// What the panels inside the main window need of it, so that they need not
// know the window's class. The window implements it and hands it to the
// action list and, through the canvas, to the display widgets, which pass it
// on to their paste marks; their key cells reach it through their display
// widget. A panel that was handed none acts as one outside a main window.
class TBMainWindowServices
{
public:
    virtual ~TBMainWindowServices() = default;

    // The window itself. The action list acts only while it is the list's parent.
    virtual QWidget* mainWindowWidget() = 0;

    // Ctrl held in the window: a click adds to the key selection.
    virtual bool isCtrlHeld() const = 0;

    // The copies of the last copy of key cells, in cell order; the window owns
    // them, and clearCopiedActions deletes them.
    virtual QList<QMimeData*>& copyList() = 0;
    virtual void clearCopiedActions() = 0;

    // The window's change counters ("onUsbDeviceChanged", "onProfileChanged",
    // "onPageChanged"): how often the model, profile or page shown changed.
    virtual int changeCount(const QString& eventName) const = 0;
    virtual void countChange(const QString& eventName) = 0;

    // Rebuilds the action list's hiding state for the model shown and lays the
    // stored choices over it; false when either pointer is null.
    virtual bool loadActionStatesForCurrentDevice(TBActionTreeWidget* tree, TBSearchWidget* searchBar) = 0;

    // Redraws the deck shown.
    virtual void redrawShownDeck() = 0;

    // The canvas the paste marks lie over; null before it is made.
    virtual QWidget* pasteOverlayHost() = 0;
    // The paste marks from now on; the earlier ones are deleted later.
    virtual void replacePasteOverlay(PasteWidget* overlay) = 0;
};
