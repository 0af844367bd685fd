#pragma once
// What the map's render programs share: the test tiles served from 127.0.0.1 to the map window
// (each tile a colour of its own with its key written across it), and the wait until every tile
// on the screen has its picture.
#include "MapTestTiles.h"
#include "RenderSupport.h"
#include "ServiceUrls.h"
#include "TestHttpServer.h"
#include "map.h"

#include <QRectF>

namespace RenderMap {

// The map window's tile source asks AServer, which answers "/z/x/y.png" with the test tiles.
inline void ServeTiles(TestHttpServer &AServer)
{
    AServer.route(QStringLiteral("/"), MapTestTiles::tileAnswer);
    ServiceUrls::setBase(ServiceUrls::TileOsm, AServer.baseUrl());
}

// Every tile that covers the screen has its picture (the view also asks for a margin of tiles
// around the screen, which need not have arrived).
inline bool ScreenDrawn(TMapViewport &AView)
{
    const QRectF screen(QPointF(0, 0), AView.ScreenSize());
    if (screen.isEmpty())
        return false;
    for (const TVisibleTile &t : AView.GetVisibleTiles())
        if (AView.TileScreenRect(t.Tile).intersects(screen) && !AView.HasBitmap(t.Tile))
            return false;
    return true;
}

// Shows the map window as the application does and waits until its screen is drawn; false when
// the tiles did not all come in time.
inline bool ShowDrawn(Tmaps &AMap)
{
    AMap.show();
    if (!QTest::qWaitForWindowExposed(&AMap))
        return false;
    return RenderSupport::WaitUntil([&AMap] { return ScreenDrawn(*AMap.FMapControl->Viewport()); });
}

} // namespace RenderMap
