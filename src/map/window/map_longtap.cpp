// The map window's long tap: the menu, and what each of its items opens or does.
#include "map.h"
#include "uFormAddWaypoint.h"
#include "uFormAreaDownload.h"
#include "uFormAstronomy.h"
#include "uFormShape.h"
#include "uFormSpecial.h"

#include <QPointer>

// ---------------------------------------------------------------- long tap and its dialogs

void Tmaps::TrackDialog(QWidget *ADialog)
{
    // FDialogs holds QPointers, which turn null when their dialog is deleted. Dropping those
    // before appending keeps the list from growing with every long tap.
    FDialogs.removeAll(nullptr);
    FDialogs.append(ADialog);
}

QList<QWidget *> Tmaps::OpenDialogs() const
{
    QList<QWidget *> list;
    // Only dialogs that still exist are returned.
    for (const QPointer<QWidget> &d : FDialogs)
        if (d)
            list.append(d.data());
    return list;
}

void Tmaps::MapShowContextMenu(const TGeoPoint &APoint)
{
    // A long tap that arrives while the window closes opens nothing.
    if (FFormClosing)
        return;
    // A new long tap replaces the previous menu, and the unique_ptr destroys the old one.
    FContextMenu = std::make_unique<TMapContextMenu>(APoint, this);
    FContextMenu->OnMenuItemClick = [this](TMapContextMenu *ASender, TContextMenuItem AItem, const TGeoPoint &APt) {
        ContextMenuItemClick(ASender, AItem, APt);
    };
    FContextMenu->ShowAtTouchPoint();
}

void Tmaps::ContextMenuItemClick(TMapContextMenu *, TContextMenuItem AItem, const TGeoPoint &APoint)
{
    if (FFormClosing)
        return;
    // An object made by a dialog reaches the layer only while this window is open.
    QPointer<Tmaps> self(this);
    // The dialogs are modeless, and their handlers run later, possibly after this window is
    // destroyed. The QPointer is null then, and the object is freed with its unique_ptr instead of
    // being added.
    const auto addObject = [self](std::unique_ptr<TUserObject> AObject) {
        if (!self || self->FFormClosing || !AObject)
            return;
        self->FMapControl->UserLayer()->Add(std::move(AObject));
        self->FMapControl->update();
        self->SaveUserObjects();
    };
    switch (AItem) {
    case cmAddWaypoint: {
        auto *form = new TFormAddWaypoint(this);
        form->SetLocation(APoint);
        form->OnClose = [addObject](TFormAddWaypoint *f) {
            // A dialog closed without OK adds nothing.
            if (f->ModalResult() != mrOk)
                return;
            auto point = std::make_unique<TUserPoint>();
            point->SetPoint(f->GetLocation());
            point->SetName(f->PointName());
            point->SetDescription(f->Description());
            point->SetColor(f->SelectedColor());
            point->SetIcon(f->SelectedIcon());
            point->SetCreateTime(QDateTime::currentDateTime());
            point->SetVisible(true);
            addObject(std::move(point));
        };
        TrackDialog(form);
        form->show();
        break;
    }
    case cmDrawShape: {
        auto *form = new TFormShape(this);
        form->SetCenter(APoint);
        form->OnClose = [addObject](TFormShape *f) {
            if (f->ModalResult() != mrOk)
                return;
            auto polygon = std::make_unique<TUserPolygon>();
            polygon->SetName(f->ShapeName());
            polygon->SetColor(f->SelectedColor());
            polygon->SetPoints(f->GenerateShapePoints());
            polygon->SetClosed(true);
            polygon->SetVisible(true);
            polygon->SetCreateTime(QDateTime::currentDateTime());
            addObject(std::move(polygon));
        };
        TrackDialog(form);
        form->show();
        break;
    }
    case cmDrawSpecial: {
        auto *form = new TFormSpecial(this);
        form->SetBasePoint(APoint);
        form->OnClose = [addObject](TFormSpecial *f) {
            if (f->ModalResult() == mrOk)
                addObject(f->CreateObject());
        };
        TrackDialog(form);
        form->show();
        break;
    }
    case cmLocationInfo:
        ShowLocationInfo(APoint);
        break;
    case cmAstronomy: {
        auto *form = new TFormAstronomy(this);
        form->setAttribute(Qt::WA_DeleteOnClose);   // closing only frees it
        form->SetLocation(APoint);
        TrackDialog(form);
        form->show();
        break;
    }
    case cmManageObjects:
        ShowObjectManager();
        break;
    case cmDownloadArea: {
        // the part of the map in view, at the map's zoom and the next ones
        const TMapViewport *view = FMapControl->Viewport();
        // The map control's corners, (0,0) and (width,height), are turned into geographic points
        // that bound what is on screen.
        const TGeoBounds area = TAreaDownload::ViewArea(
            view->ScreenToGeo(QPointF(0, 0)), view->ScreenToGeo(QPointF(FMapControl->width(), FMapControl->height())));
        auto *form = new TFormAreaDownload(this, FMapControl->CacheManager(), FMapControl->MapSource(), area,
                                           FMapControl->Zoom(), FDiskCacheMB);
        form->setAttribute(Qt::WA_DeleteOnClose);
        // Both callbacks go through self because the download dialog can still call them after
        // this window is gone.
        form->OnDownloadFinished = [self](TAreaOutcome) {
            if (self && !self->FFormClosing)
                self->FMapControl->update();   // tiles that were missing are in the cache now
        };
        // The picker hands the dialog itself to StartAreaPick.
        form->SetAreaPicker([self, form] {
            if (self)
                self->StartAreaPick(form);
        });
        TrackDialog(form);
        form->show();
        break;
    }
    case cmOpenMBTiles:
        MenuOpenMBTiles();
        break;
    case cmExportMBTiles:
        MenuExportMBTiles();
        break;
    case cmCancel:
        break;
    }
}
