/*
 * Manages the user objects of a TUserObjectManager in a window: one row per object with a
 * selection tick, a visibility toggle and share, save and delete buttons, plus OK, export and
 * import, with a progress panel laid over the window. TObjectListBox keeps only as many row
 * widgets as the view needs and rebinds them by index to FObjects whenever it scrolls, resizes or
 * the count changes. Selection is held by object pointer in FSelectedObjects, and row handlers act
 * on the object the row is bound to at click time. LayerAdded, LayerRemoving and LayerClearing
 * keep both lists in step with the layer; while an export is copying, CopyRest runs before an
 * object it waits for is forgotten. Closing the window or destroying it calls CancelWork.
 */
#include "uFormObjectManager.h"
#include "uFormObjectManager_job.h"
#include "AppInfo.h"
#include "AppPaths.h"
#include "Dialogs.h"
#include "JsonFile.h"
#include "MapErrors.h"
#include "TouchScroll.h"
#include "uGISFormats.h"
#include "uMapControl.h"
#include "WindowSize.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

using TouchScroll::PixelFont;

namespace {

// Passed to WindowSize::FitAndCentre in the constructor.
constexpr QSize kDesignSize{520, 620};
constexpr int kPadding = 12;
constexpr int kButtonHeight = TouchScroll::kFieldHeightPx;   // as tall as the dialogs' fields
// Used both as the minimum size and as the size hint of every row control.
constexpr int kTargetPx = 48;          // row controls: above the 44 px of a finger
// The panel's size; PlaceProgressPanel narrows the width to fit the window.
constexpr QSize kProgressSize{260, 170};
constexpr QRgb kVisibleColour = 0xFF008000;
constexpr QRgb kHiddenColour = 0xFFC00000;

// A label that draws its text on one line, cut with "…" when it does not fit; the whole text is
// its tooltip.
class TElidedLabel : public QLabel
{
public:
    using QLabel::QLabel;
    // A minimum width of 0 lets the layout squeeze the label below its text width; paintEvent then
    // cuts the text with "…".
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()), fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        // The text is cut to the contents width, so a long name ends in "…" at the right edge.
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        // Drawn through the style so that the disabled look and the foreground role's colour still
        // apply.
        style()->drawItemText(&p, r, int(Qt::AlignLeft | Qt::AlignVCenter), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

// "✓" on green when the object is shown, "✗" on red when hidden: white on its own colour, readable
// whatever the style paints around it.
class TVisibilityButton : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;
    void SetShown(bool AShown)
    {
        // Changes only the look; RowVisibility changes the object and then calls this with the
        // object's new value.
        FShown = AShown;
        setText(AShown ? QStringLiteral("✓") : QStringLiteral("✗"));
        setToolTip(AShown ? QStringLiteral("Показан на карте") : QStringLiteral("Скрыт"));
        update();
    }
    bool Shown() const { return FShown; }
    QColor Tint() const { return QColor::fromRgba(FShown ? kVisibleColour : kHiddenColour); }
    QSize sizeHint() const override { return {kTargetPx, kTargetPx}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A centred square 8 px smaller than the shorter side: a 48×48 button gives a 40×40 chip.
        const int side = qMin(width(), height()) - 8;
        const QRectF chip(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
        p.setPen(Qt::NoPen);
        // Darker while pressed, as feedback.
        p.setBrush(isDown() ? Tint().darker(130) : Tint());
        p.drawRoundedRect(chip, 8, 8);
        p.setPen(Qt::white);
        p.setFont(PixelFont(font(), 22, true));
        p.drawText(chip, Qt::AlignCenter, text());
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(chip.adjusted(-2, -2, 2, 2), 9, 9);
        }
    }

private:
    bool FShown = true;
};

// The tick of a row: a 28 px box drawn in the colour of the row's text, so it stands out from
// the background as much as the name does, in every style (a style's own indicator can all but
// vanish on its background).
class TTickBox : public QAbstractButton
{
public:
    // AColourFrom is the widget whose text colour the box is drawn in; TObjectRow passes its
    // label, a sibling with the same lifetime.
    TTickBox(QWidget *AParent, QWidget *AColourFrom) : QAbstractButton(AParent), FColourFrom(AColourFrom)
    {
        setCheckable(true);
    }
    QSize sizeHint() const override { return {kTargetPx, kTargetPx}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Read at paint time, so a palette change reaches the box on its next repaint.
        const QColor ink = FColourFrom->palette().color(FColourFrom->foregroundRole());
        const QRectF box(QPointF((width() - 28) / 2.0, (height() - 28) / 2.0), QSizeF(28, 28));
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        if (isChecked()) {
            QPen tick(ink, 3.5);
            tick.setCapStyle(Qt::RoundCap);
            tick.setJoinStyle(Qt::RoundJoin);
            p.setPen(tick);
            const QPointF o = box.topLeft();
            // Points are relative to the box's top-left corner, so the tick stays inside the 28 px
            // box.
            p.drawPolyline(QPolygonF{o + QPointF(6, 14.5), o + QPointF(11.5, 20), o + QPointF(22, 8)});
        }
        if (hasFocus()) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.drawRoundedRect(box.adjusted(-3, -3, 3, 3), 6, 6);
        }
    }

private:
    QWidget *FColourFrom;
};

// The progress panel over the window: a dark rounded rectangle.
class TProgressPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xAA000000));
        p.drawRoundedRect(QRectF(rect()), 16, 16);
    }
};

} // namespace

// ---------------------------------------------------------------- the lazy list

// A scroll area that holds row widgets only for the rows in view (and one more on either side)
// and binds them to the rows they stand for whenever the view moves or the rows change.
class TObjectListBox : public QAbstractScrollArea
{
public:
    // Every row has the same height ARowHeight, so a row's position is its index times that
    // height. A wheel step is a quarter row.
    TObjectListBox(QWidget *AParent, int ARowHeight) : QAbstractScrollArea(AParent), FRowHeight(ARowHeight)
    {
        setObjectName(QStringLiteral("FListBox"));
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFrameShape(QFrame::NoFrame);
        verticalScrollBar()->setSingleStep(ARowHeight / 4);
        TouchScroll::Enable(this);
    }

    // MakeRow creates a row widget inside the viewport and BindRow fills it for a list index;
    // Relayout does nothing until both are set.
    std::function<TObjectRow *(QWidget *)> MakeRow;
    std::function<void(TObjectRow *, int)> BindRow;

    // Call after any change to the list's length: all rows are rebound, because indexes may have
    // shifted.
    void SetCount(int ACount)
    {
        FCount = ACount;
        UpdateRange();
        Relayout();
    }
    int Count() const { return FCount; }
    const QList<TObjectRow *> &Rows() const { return FRows; }
    int RowHeight() const { return FRowHeight; }

    // Scrolls as little as needed. With 100 px rows and a 300 px view at 0, index 5 has top 500
    // and bottom 600 > 300, so the bar goes to 300. Relayout is also called directly, for the case
    // where the value does not change.
    void EnsureVisible(int AIndex)
    {
        QScrollBar *bar = verticalScrollBar();
        const int top = AIndex * FRowHeight;
        if (top < bar->value())
            bar->setValue(top);
        else if (top + FRowHeight > bar->value() + viewport()->height())
            bar->setValue(top + FRowHeight - viewport()->height());
        Relayout();
    }

    void Relayout()
    {
        if (!MakeRow || !BindRow)
            return;
        const int offset = verticalScrollBar()->value();
        // Starts one row above the first visible one. With 100 px rows, offset 250 and a 300 px
        // view: first = 1 and need = 6, so indexes 1–6 are bound while 2–5 are in view.
        const int first = qMax(0, offset / FRowHeight - 1);
        const int need = viewport()->height() / FRowHeight + 3;
        // Row widgets are only ever added. After the view shrinks, the surplus ones are hidden and
        // unbound by the loop below.
        while (FRows.size() < need)
            FRows.append(MakeRow(viewport()));
        const int w = viewport()->width();
        for (int i = 0; i < FRows.size(); ++i) {
            TObjectRow *row = FRows[i];
            const int index = first + i;
            if (i < need && index < FCount) {
                BindRow(row, index);
                // y is index × height − offset; with the numbers above, index 2 is placed at −50,
                // half above the view.
                row->setGeometry(0, index * FRowHeight - offset, w, FRowHeight);
                row->show();
            } else {
                row->hide();
                // Unbinding clears the row's object, so a hidden row's buttons do nothing: every
                // handler checks Object() first.
                row->Bind(nullptr, false);
            }
        }
    }

protected:
    // The deltas are ignored; positions are recomputed from the scroll bar value.
    void scrollContentsBy(int, int) override { Relayout(); }
    void resizeEvent(QResizeEvent *AEvent) override
    {
        QAbstractScrollArea::resizeEvent(AEvent);
        UpdateRange();
        Relayout();
    }

private:
    void UpdateRange()
    {
        QScrollBar *bar = verticalScrollBar();
        bar->setPageStep(viewport()->height());
        // The maximum is the total height minus the view, and 0 when everything fits: 10 rows of
        // 100 px in a 300 px view give 0–700.
        bar->setRange(0, qMax(0, FCount * FRowHeight - viewport()->height()));
    }

    int FRowHeight;
    int FCount = 0;
    QList<TObjectRow *> FRows;
};

// ---------------------------------------------------------------- one row

TObjectRow::TObjectRow(QWidget *AParent) : QWidget(AParent)
{
    // The name takes the top line; below it come the tick, the visibility chip, a stretch and the
    // three tool buttons.
    setObjectName(QStringLiteral("ObjectRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 8);
    column->setSpacing(4);

    FLabel = new TElidedLabel(this);
    FLabel->setObjectName(QStringLiteral("RowLabel"));
    FLabel->setFont(PixelFont(FLabel->font(), 16));
    FLabel->setMinimumHeight(30);
    column->addWidget(FLabel);

    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    column->addLayout(line);
    // The tick box is drawn in the label's text colour.
    FCheck = new TTickBox(this, FLabel);
    FCheck->setObjectName(QStringLiteral("RowCheck"));
    FCheck->setToolTip(QStringLiteral("Выбрать для экспорта"));
    FCheck->setMinimumSize(kTargetPx, kTargetPx);
    line->addWidget(FCheck);
    auto *visible = new TVisibilityButton(this);
    visible->setObjectName(QStringLiteral("RowVisible"));
    visible->setMinimumSize(kTargetPx, kTargetPx);
    // Shown until Bind sets the object's real state.
    visible->SetShown(true);
    FBtnVisible = visible;
    line->addWidget(FBtnVisible);
    line->addStretch(1);
    auto tool = [&](const QString &AText, const QString &AName, const QString &ATip) {
        auto *b = new QToolButton(this);
        b->setObjectName(AName);
        b->setText(AText);
        b->setToolTip(ATip);
        b->setFont(PixelFont(b->font(), 18));
        b->setMinimumSize(kTargetPx, kTargetPx);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        line->addWidget(b);
        return b;
    };
    FBtnShare = tool(QStringLiteral("📤"), QStringLiteral("RowShare"), QStringLiteral("Поделиться"));
    FBtnSave = tool(QStringLiteral("💾"), QStringLiteral("RowSave"), QStringLiteral("Сохранить в файл"));
    FBtnDelete = tool(QStringLiteral("✖"), QStringLiteral("RowDelete"), QStringLiteral("Удалить"));
}

QString TObjectRow::Caption(const TUserObject *AObject)
{
    // An empty name is shown as "Без имени", followed by the type name in brackets.
    const QString name = AObject->Name().isEmpty() ? QStringLiteral("Без имени") : AObject->Name();
    return name + QStringLiteral("  (") + AObject->TypeName() + QStringLiteral(")");
}

void TObjectRow::Bind(TUserObject *AObject, bool ASelected)
{
    FObject = AObject;
    // With no object the old texts stay; Relayout hides such rows.
    if (!AObject)
        return;
    const QString caption = Caption(AObject);
    // Set only when it differs, so rebinding while scrolling does not redo the text and tooltip of
    // an unchanged row.
    if (FLabel->text() != caption) {
        FLabel->setText(caption);
        FLabel->setToolTip(caption);
    }
    {
        // Blocks toggled, so rebinding does not run RowChecked and change FSelectedObjects.
        const QSignalBlocker block(FCheck);
        FCheck->setChecked(ASelected);
    }
    static_cast<TVisibilityButton *>(FBtnVisible)->SetShown(AObject->Visible());
}

void TObjectRow::paintEvent(QPaintEvent *)
{
    // a thin rule under each row, in the style's own mid tone
    QPainter p(this);
    // The text colour at alpha 60 gives a faint line that follows light and dark styles.
    QColor rule = palette().color(QPalette::WindowText);
    rule.setAlpha(60);
    p.setPen(rule);
    p.drawLine(8, height() - 1, width() - 8, height() - 1);
}

// ---------------------------------------------------------------- the window

TFormObjectManager::TFormObjectManager(QWidget *AOwner)
    : QWidget(AOwner, Qt::Window), FTarget(std::make_unique<TPostTarget>(this))
{
    setObjectName(QStringLiteral("TFormObjectManager"));
    setWindowTitle(QStringLiteral("Управление объектами"));
    setMinimumWidth(320);
    WindowSize::FitAndCentre(this, kDesignSize, AOwner);

    // The folder is created up front; it is where proposed file names point and where import
    // starts browsing.
    FObjectDir = AppPaths::documentsDir() + QStringLiteral("/") + AppInfo::FolderName() + QStringLiteral("/Objects");
    QDir().mkpath(FObjectDir);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(0);

    FListBox = new TObjectListBox(this, kRowHeight);
    // The handlers capture the row, not an index, and read row->Object() when clicked, so a reused
    // row acts on whatever it is bound to now.
    FListBox->MakeRow = [this](QWidget *AViewport) {
        auto *row = new TObjectRow(AViewport);
        connect(row->FCheck, &QAbstractButton::toggled, this, [this, row](bool on) { RowChecked(row, on); });
        connect(row->FBtnVisible, &QAbstractButton::clicked, this, [this, row] { RowVisibility(row); });
        connect(row->FBtnShare, &QToolButton::clicked, this, [this, row] { RowShare(row); });
        connect(row->FBtnSave, &QToolButton::clicked, this, [this, row] { RowSave(row); });
        connect(row->FBtnDelete, &QToolButton::clicked, this, [this, row] { RowDelete(row); });
        return row;
    };
    FListBox->BindRow = [this](TObjectRow *ARow, int AIndex) { BindRow(ARow, AIndex); };
    // Keeps at least two rows in view.
    FListBox->setMinimumHeight(2 * kRowHeight);
    column->addWidget(FListBox, 1);
    column->addSpacing(16);

    auto button = [&](const QString &AText, const char *AName, bool ABold) {
        auto *b = new QPushButton(AText, this);
        b->setObjectName(QLatin1String(AName));
        b->setFont(PixelFont(b->font(), 18, ABold));
        b->setMinimumHeight(kButtonHeight);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    FBtnOK = button(QStringLiteral("OK"), "FBtnOK", true);
    FBtnExport = button(QStringLiteral("Экспорт"), "FBtnExport", false);
    FBtnImport = button(QStringLiteral("Импорт"), "FBtnImport", false);
    column->addWidget(FBtnOK);
    column->addSpacing(12);
    // export and import side by side: the list keeps the height on a small screen
    auto *pair = new QHBoxLayout;
    pair->setSpacing(12);
    pair->addWidget(FBtnExport);
    pair->addWidget(FBtnImport);
    column->addLayout(pair);
    connect(FBtnOK, &QPushButton::clicked, this, &TFormObjectManager::BtnOKClick);
    connect(FBtnExport, &QPushButton::clicked, this, &TFormObjectManager::BtnExportClick);
    connect(FBtnImport, &QPushButton::clicked, this, &TFormObjectManager::BtnImportClick);

    FProgressPanel = new TProgressPanel(this);
    FProgressPanel->setObjectName(QStringLiteral("FProgressPanel"));
    auto *panel = new QVBoxLayout(FProgressPanel);
    panel->setContentsMargins(16, 16, 16, 12);
    panel->setSpacing(8);
    FAniIndicator = new QProgressBar(FProgressPanel);
    FAniIndicator->setObjectName(QStringLiteral("FAniIndicator"));
    FAniIndicator->setRange(0, 100);
    FAniIndicator->setTextVisible(false);
    FAniIndicator->setFixedHeight(14);
    panel->addWidget(FAniIndicator);
    FLblProgress = new QLabel(QStringLiteral("Обработка..."), FProgressPanel);
    FLblProgress->setObjectName(QStringLiteral("FLblProgress"));
    FLblProgress->setAlignment(Qt::AlignCenter);
    FLblProgress->setFont(PixelFont(FLblProgress->font(), 16));
    FLblProgress->setStyleSheet(QStringLiteral("QLabel { color: #FFFFFF; background: transparent; }"));
    panel->addWidget(FLblProgress, 1);
    FBtnCancelWork = new QPushButton(QStringLiteral("Отмена"), FProgressPanel);
    FBtnCancelWork->setObjectName(QStringLiteral("FBtnCancelWork"));
    FBtnCancelWork->setFont(PixelFont(FBtnCancelWork->font(), 16));
    FBtnCancelWork->setMinimumHeight(44);
    panel->addWidget(FBtnCancelWork);
    // the flag only: the job ends at its next step and reports "Операция отменена." itself
    connect(FBtnCancelWork, &QPushButton::clicked, this, [this] {
        if (FJob)
            FJob->Cancel = true;
    });
    // The panel is not in any layout; PlaceProgressPanel positions it by hand.
    FProgressPanel->resize(kProgressSize);
    FProgressPanel->hide();
}

TFormObjectManager::~TFormObjectManager()
{
    // The target is dropped before CancelWork, so nothing posted to it runs on a window being
    // destroyed.
    FTarget->Drop();
    CancelWork();
}

void TFormObjectManager::SetObjectManager(TUserObjectManager *AManager)
{
    FManager = AManager;
    RefreshList();
}

// ---------------------------------------------------------------- the list

void TFormObjectManager::RefreshList()
{
    // A refresh loses the selection and scrolls to the top before the count is set.
    FSelectedObjects.clear();
    FObjects = FManager ? FManager->GetAllObjects() : QList<TUserObject *>();
    FListBox->verticalScrollBar()->setValue(0);
    ListChanged();
}

void TFormObjectManager::ListChanged()
{
    FListBox->SetCount(int(FObjects.size()));
}

QList<TObjectRow *> TFormObjectManager::RowWidgets() const
{
    return FListBox->Rows();
}

TObjectRow *TFormObjectManager::ShowRow(int AIndex)
{
    // Returns the visible row bound to the object at AIndex after scrolling it into view, or
    // nullptr for an index out of range.
    if (AIndex < 0 || AIndex >= FObjects.size())
        return nullptr;
    FListBox->EnsureVisible(AIndex);
    // Matched by object pointer; hidden rows are unbound and never match.
    for (TObjectRow *row : FListBox->Rows())
        if (row->isVisible() && row->Object() == FObjects[AIndex])
            return row;
    return nullptr;
}

void TFormObjectManager::BindRow(TObjectRow *ARow, int AIndex)
{
    TUserObject *o = FObjects[AIndex];
    ARow->Bind(o, FSelectedObjects.contains(o));
}

void TFormObjectManager::LayerAdded(TUserObject *AObject)
{
    // While FBulk is set, additions are not appended one by one.
    if (!AObject || FBulk)
        return;
    FObjects.append(AObject);
    ListChanged();
}

void TFormObjectManager::LayerRemoving(TUserObject *AObject)
{
    // an export still copying takes what it was asked for before the object goes
    if (FJob && FJob->Copying && FJob->Pending.contains(AObject))
        CopyRest(FJob);
    Forget(AObject);
}

void TFormObjectManager::LayerClearing()
{
    if (FJob && FJob->Copying && !FJob->Pending.isEmpty())
        CopyRest(FJob);
    FObjects.clear();
    FSelectedObjects.clear();
    ListChanged();
}

void TFormObjectManager::Forget(TUserObject *AObject)
{
    // Safe to call twice for one object: the second call removes nothing and does not relayout.
    FSelectedObjects.removeAll(AObject);
    if (FObjects.removeAll(AObject) > 0)
        ListChanged();
}

void TFormObjectManager::RepaintMap()
{
    if (FMapControl)
        FMapControl->update();
}

void TFormObjectManager::RowChecked(TObjectRow *ARow, bool AChecked)
{
    TUserObject *o = ARow->Object();
    if (!o)
        return;
    if (AChecked) {
        // Keeps the selection free of duplicates.
        if (!FSelectedObjects.contains(o))
            FSelectedObjects.append(o);
    } else {
        FSelectedObjects.removeAll(o);
    }
}

void TFormObjectManager::RowVisibility(TObjectRow *ARow)
{
    TUserObject *o = ARow->Object();
    if (!o)
        return;
    // Toggles the object first, then shows the value read back from it.
    o->SetVisible(!o->Visible());
    static_cast<TVisibilityButton *>(ARow->FBtnVisible)->SetShown(o->Visible());
    RepaintMap();
}

void TFormObjectManager::RowShare(TObjectRow *)
{
    Dialogs::message(this, QStringLiteral("Шаринг доступен только на Android"));
}

void TFormObjectManager::RowSave(TObjectRow *ARow)
{
    const TUserObject *o = ARow->Object();
    if (!o)
        return;
    // taken before the dialog: the object may be gone from the layer when it closes
    const OJson json = o->ToJson();
    const QString proposed = ProposedObjectFile(o);
    QString file = Dialogs::saveFile(this, QStringLiteral("Сохранить объект"), QStringLiteral("objects"),
                                     QStringLiteral("JSON files (*.json)"), proposed);
    if (file.isEmpty())
        return;
    // A name without a suffix gets one: "track" becomes "track.json".
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".json");
    QString error;
    if (!JsonFile::write(file, json, 2, true, &error)) {
        Dialogs::error(this, QStringLiteral("Объект не сохранён: %1").arg(error));
        return;
    }
    Dialogs::message(this, QStringLiteral("Объект сохранён"));
}

void TFormObjectManager::RowDelete(TObjectRow *ARow)
{
    TUserObject *o = ARow->Object();
    if (!o || !FManager)
        return;
    // Forgotten before Remove, so the list holds no pointer to the object once it is removed. If
    // the removal also reaches LayerRemoving, the second Forget changes nothing.
    Forget(o);
    FManager->Remove(o);
    RepaintMap();
}

// ---------------------------------------------------------------- buttons

void TFormObjectManager::BtnOKClick()
{
    // FModalResult is set before close(), so it is already in place when closeEvent runs OnClose.
    FModalResult = 1;
    close();
}

QString TFormObjectManager::FileFilter()
{
    return QStringLiteral("GeoJSON (*.geojson);;GPX (*.gpx);;KML (*.kml);;JSON (*.json);;CSV (*.csv);;"
                          "GML (*.gml);;OSM (*.osm);;Shapefile (*.shp);;Все файлы (*.*)");
}

QString TFormObjectManager::ProposedExportFile(const QDateTime &AWhen) const
{
    return FObjectDir + QStringLiteral("/Kelvora_Objects_") + AWhen.toString(QStringLiteral("yyyyMMdd-HHmm"))
           + QStringLiteral(".geojson");
}

QString TFormObjectManager::ProposedObjectFile(const TUserObject *AObject) const
{
    return FObjectDir + QStringLiteral("/") + ObjectFormats::SafeFileName(AObject->Name()) + QStringLiteral(".json");
}

void TFormObjectManager::BtnExportClick()
{
    if (Busy() || !FManager)
        return;
    // With no selection, Yes exports everything. With a selection, Yes exports all, No exports the
    // selected ones only, and Cancel stops.
    bool all = true;
    if (FSelectedObjects.isEmpty()) {
        if (!Dialogs::confirm(this, QStringLiteral("Нет выбранных объектов. Экспортировать все?"),
                              Dialogs::Answer::Yes))
            return;
    } else {
        const Dialogs::Answer a = Dialogs::confirmYesNoCancel(
            this, QStringLiteral("Экспортировать все или только выбранные?"), Dialogs::Answer::Yes);
        if (a == Dialogs::Answer::Cancel)
            return;
        all = a == Dialogs::Answer::Yes;
    }
    const QString proposed = ProposedExportFile(QDateTime::currentDateTime());
    QString file = Dialogs::saveFile(this, QStringLiteral("Экспорт объектов"), QStringLiteral("objects"), FileFilter(), proposed);
    if (file.isEmpty())
        return;
    // ".geojson" is added whenever the name has no suffix, whichever filter was chosen.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".geojson");
    // what is exported is fixed now: the list as it stands when the file was chosen
    StartExport(file, all ? FObjects : FSelectedObjects);
}

void TFormObjectManager::BtnImportClick()
{
    if (Busy() || !FManager)
        return;
    // Defaults to No. Yes is passed on to StartImport as the request to clear the list first.
    const Dialogs::Answer a = Dialogs::confirmYesNoCancel(
        this, QStringLiteral("Очистить текущий список перед импортом?"), Dialogs::Answer::No);
    if (a == Dialogs::Answer::Cancel)
        return;
    const QString file = Dialogs::openFile(this, QStringLiteral("Импорт объектов"), QStringLiteral("objects"), FileFilter(),
                                           FObjectDir);
    if (file.isEmpty())
        return;
    StartImport(file, a == Dialogs::Answer::Yes);
}

// Only export and import are disabled; OK stays usable while work runs.
void TFormObjectManager::SetBusy(bool ABusy)
{
    FBtnExport->setEnabled(!ABusy);
    FBtnImport->setEnabled(!ABusy);
}

void TFormObjectManager::ShowProgress(const QString &AText)
{
    FLblProgress->setText(AText);
    // Each new operation starts its bar at 0.
    FAniIndicator->setValue(0);
    PlaceProgressPanel();
    FProgressPanel->show();
    FProgressPanel->raise();
}

void TFormObjectManager::HideProgress()
{
    FProgressPanel->hide();
}

void TFormObjectManager::PlaceProgressPanel()
{
    // Narrowed to the window width minus the padding on both sides, then centred: a 300 px window
    // gives a 276 px panel at x = 12.
    const QSize s(qMin(kProgressSize.width(), width() - 2 * kPadding), kProgressSize.height());
    FProgressPanel->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

void TFormObjectManager::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    // Keeps the panel centred as the window resizes.
    PlaceProgressPanel();
}

void TFormObjectManager::closeEvent(QCloseEvent *AEvent)
{
    // a running export or import is stopped before the window goes: nothing it posts is run
    CancelWork();
    QWidget::closeEvent(AEvent);
    // Runs after the base handler and receives this window.
    if (OnClose)
        OnClose(this);
}
