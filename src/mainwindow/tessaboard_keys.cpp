// Keyboard commands on the selected keys of the deck shown: Delete removes
// their actions, Escape clears the selection, Ctrl+C copies and Ctrl+V pastes,
// spilling over into a new page after the current one when it is full.
#include "mainwindow/tessaboard.h"

#include "canvas/pastewidget.h"
#include "canvas/tbactioncanvaswidget.h"
#include "canvas/tbdevicedisplaywidget.h"
#include "canvas/tbpages.h"
#include "core/tbbuiltinactions.h"
#include "keycell/tbactioncanvaslabel.h"
#include "utilities.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>

// Turns key presses into work on the cells of the current page and keeps copies in copiedActions
// between a copy and a paste. keyPressEvent and keyReleaseEvent track Ctrl in ctrlPressed, which
// decides whether C and V count as commands. pasteCopies finds the starting cell and lets
// pasteCopiedActions fill free cells; when that runs out of room, it reports the first copy left
// over and the work goes on from there on a new page.
void TessaBoard::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool fresh = !event->isAutoRepeat();
    const bool canvasShown = actionCanvasWidget && !actionCanvasWidget->isHidden();
    if (modifiers == Qt::NoModifier && fresh && canvasShown) {
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            for (TBActionCanvasLabel* cell : actionCanvasWidget->getCurrentActionCanvasLabels()) {
                // A selected cell holding BackToParent is passed over and keeps its action.
                if (cell->isSelected() && cell->actionData().UUID != TBBuiltInActions::BackToParent)
                    cell->requestDeleteAction();
            }
            actionCanvasWidget->clearSelection();
        } else if (key == Qt::Key_Escape) {
            actionCanvasWidget->clearSelection();
        }
    }
    if (ctrlPressed && fresh && actionCanvasWidget) {
        if (key == Qt::Key_C) {
            const QList<TBActionCanvasLabel*> cells = actionCanvasWidget->getCurrentActionCanvasLabels();
            // Without cells the earlier copies survive. With cells but none selected, they are
            // cleared and nothing replaces them.
            if (!cells.isEmpty()) {
                clearCopiedActions();
                for (TBActionCanvasLabel* cell : cells) {
                    if (cell->isSelected())
                        cell->createCopyMimeData(copiedActions);
                }
            }
        } else if (key == Qt::Key_V) {
            pasteCopies();
        }
    }
    // Set after the test above, so the flag takes effect from the next key press on. Ctrl together
    // with another modifier does not set it.
    if (modifiers == Qt::ControlModifier)
        ctrlPressed = true;
    QWidget::keyPressEvent(event);
}

void TessaBoard::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control)
        ctrlPressed = false;
    QWidget::keyReleaseEvent(event);
}

// Needs a canvas, which keyPressEvent has checked before calling.
void TessaBoard::pasteCopies()
{
    const QList<TBActionCanvasLabel*> cells = actionCanvasWidget->getCurrentActionCanvasLabels();
    if (cells.isEmpty())
        return;
    // With nothing selected, pasting starts at the first cell.
    int first = 0;
    for (int i = 0; i < cells.size(); ++i) {
        if (cells.at(i)->isSelected()) {
            first = i;
            break;
        }
    }
    QList<TBActionCanvasLabel*> pasted;
    // A single copy goes straight to the chosen cell, without the search for a free one. The list
    // of pasted cells stays empty, so the selecting and marking at the end are left out.
    if (copiedActions.size() == 1) {
        cells.at(first)->pasteFromMimeData(copiedActions.first(), false);
    } else if (copiedActions.size() > 1) {
        int next = 0;
        TBDeviceDisplayWidget* shown = actionCanvasWidget->getCurrentDisplayWidget();
        TBPages* bar = shown ? shown->getPages() : nullptr;
        // On failure next holds the index of the first copy that found no cell, which is where the
        // new page takes over.
        if (!pasteCopiedActions(pasted, cells, next, first, 0) && bar && bar->addButton) {
            const int count = bar->pageCount;
            const int current = bar->currentIndex;
            bar->addButton->click();
            // The click may add no page. The cells already filled are then kept and marked, and
            // the remaining copies are not pasted.
            if (bar->pageCount > count && bar->lastAddedButton) {
                bar->lastAddedButton->click();
                // Cells filled on the earlier page are no longer on show, so only those on the new
                // page get marks.
                pasted.clear();
                // The new page, added last, moves to directly after the page
                // that was current.
                for (int h = bar->pageCount - 1; h >= current + 1; --h)
                    bar->movePage(h, h - 1);
                // Receives the leftover index of the second round, which is not used: a paste
                // spreads over one new page at most.
                int rest = 0;
                pasteCopiedActions(pasted, actionCanvasWidget->getCurrentActionCanvasLabels(), rest, 0, next);
            }
        }
    }
    actionCanvasWidget->clearSelection();
    if (pasted.isEmpty())
        return;
    TBActionCanvasLabel* last = pasted.last();
    last->select();
    emit last->sigShowActionPropertyInspectorWidget(last);
    if (pasteWidget)
        pasteWidget->showPasteMarks(pasted, 5000);
}

// Puts each copy on the first free cell of its controller, searching from firstCell each time.
// With copies A, B and C, firstCell 3, cell 3 free and cell 4 the last and occupied, A lands on 3,
// B finds nothing, next becomes 1 and the result is false.
bool TessaBoard::pasteCopiedActions(QList<TBActionCanvasLabel*>& pasted, QList<TBActionCanvasLabel*> cells,
                                    int& next, int firstCell, int firstCopy)
{
    bool result = false;
    for (int a = firstCopy; a < copiedActions.size(); ++a) {
        QMimeData* copy = copiedActions.at(a);
        if (copy->objectName() != QLatin1String("tbCopyAction"))
            continue;
        const ActionData action =
            Utilities::actionDataFromJson(copy->property("tbActionData").toJsonObject());
        result = false;
        if (firstCell >= cells.size()) {
            next = a;
            return false;
        }
        for (int i = firstCell; i < cells.size(); ++i) {
            TBActionCanvasLabel* cell = cells.at(i);
            if (action.Controller != cell->controller() || cell->hasAction())
                continue;
            // Set once a free matching cell exists, even if that cell then refuses the copy. A
            // copy refused by all of them is skipped and does not call for a new page.
            result = true;
            if (cell->pasteFromMimeData(copy, false)) {
                pasted << cell;
                break;
            }
        }
        if (!result) {
            next = a;
            return false;
        }
    }
    return result;
}
