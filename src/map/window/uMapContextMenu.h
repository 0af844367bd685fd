#pragma once
// The menu a long tap on the map opens: the actions for the tapped point, in a borderless dark
// window over the map window. The map window decides what each action does (OnMenuItemClick).
#include "uGeoMath.h"
#include <QPointer>
#include <functional>
#include <memory>

class QWidget;
class TMapMenuWindow;

enum TContextMenuItem {
    cmAddWaypoint,
    cmLocationInfo,
    cmAstronomy,
    cmDrawShape,
    cmDrawSpecial,
    cmManageObjects,
    cmDownloadArea,
    cmOpenMBTiles,     // a map from an MBTiles file instead of the network
    cmExportMBTiles,   // the visible area from the tile cache into an MBTiles file
    cmCancel
};

// How an object dialog was closed: by "OK", by "Отмена", or any other way (nothing to take).
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2;

class TMapContextMenu
{
public:
    using TMenuItemClickEvent =
        std::function<void(TMapContextMenu *Sender, TContextMenuItem AItem, const TGeoPoint &APoint)>;

    // AParentWindow: the map window. The menu is drawn over its middle as a part of it, so it is
    // hidden and freed with it (and closes when the map window is hidden or closed). Without a
    // parent the menu is a borderless window in the middle of the screen.
    explicit TMapContextMenu(const TGeoPoint &APoint, QWidget *AParentWindow = nullptr);
    ~TMapContextMenu();   // frees the menu window if it is open
    TMapContextMenu(const TMapContextMenu &) = delete;
    TMapContextMenu &operator=(const TMapContextMenu &) = delete;

    TMenuItemClickEvent OnMenuItemClick;

    // Builds the menu window when there is none yet and shows it (without blocking).
    void ShowAtTouchPoint();
    // The menu window while it is open, else nullptr.
    QWidget *Form() const;
    // What a tap on an item does: the handler (when set) gets the item and the tapped point, then
    // the menu closes. The handler may free this menu; the window goes with it then.
    void ItemClick(TContextMenuItem AItem);
    TGeoPoint Point() const { return FPoint; }

    // The items' texts in menu order (an item's position is its TContextMenuItem).
    static QStringList ItemTexts();

private:
    TGeoPoint FPoint;
    QPointer<QWidget> FParentWindow;
    QPointer<TMapMenuWindow> FForm;
    // Tells ItemClick whether the handler freed the menu.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
