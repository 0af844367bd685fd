#include "uMapContextMenu.h"
#include "TouchScroll.h"
#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QSize kMenuSize{340, 544};   // eight items of 64 and the padding: all in view
constexpr int kItemHeight = 64;
constexpr int kItemFontPx = 16;
constexpr int kPadding = 16;

}

// The menu's window: a dark translucent panel holding the list of actions.
class TMapMenuWindow : public QWidget
{
public:
    explicit TMapMenuWindow(QWidget *AParent)
        : QWidget(AParent, AParent ? Qt::Widget : Qt::Tool | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("FMapContextMenu"));
        setAttribute(Qt::WA_DeleteOnClose);
        if (!AParent)
            setAttribute(Qt::WA_TranslucentBackground);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        FList = new QListWidget(this);
        FList->setFocusPolicy(Qt::NoFocus);
        FList->setFrameShape(QFrame::NoFrame);
        FList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        FList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        FList->setTextElideMode(Qt::ElideRight);
        // its own colours, whatever the interface style: white on the dark panel
        FList->setStyleSheet(QStringLiteral(
            "QListWidget { background: transparent; color: #ffffff; border: none; }"
            "QListWidget::item { color: #ffffff; padding-left: 8px;"
            " border-bottom: 1px solid rgba(255, 255, 255, 40); }"
            "QListWidget::item:hover, QListWidget::item:selected { background: rgba(255, 255, 255, 56);"
            " color: #ffffff; }"));
        QFont f = FList->font();
        f.setPixelSize(kItemFontPx);
        const QStringList texts = TMapContextMenu::ItemTexts();
        for (int i = 0; i < texts.size(); ++i) {
            auto *item = new QListWidgetItem(texts[i], FList);
            item->setData(Qt::UserRole, i);   // the item's tag
            item->setFont(f);
            item->setSizeHint(QSize(0, kItemHeight));
        }
        box->addWidget(FList);
        TouchScroll::Enable(FList);
        connect(FList, &QListWidget::itemClicked, this, [this](QListWidgetItem *AItem) {
            bool ok = false;
            const int tag = AItem ? AItem->data(Qt::UserRole).toInt(&ok) : -1;
            const auto item = ok && tag >= cmAddWaypoint && tag <= cmCancel ? TContextMenuItem(tag) : cmCancel;
            // a copy: the menu's handler may free the menu, which lets go of OnItem
            const auto call = OnItem;
            if (call)
                call(item);
        });
        if (AParent)
            AParent->installEventFilter(this);
        Place();
    }

    QListWidget *FList = nullptr;
    bool FClosed = false;
    std::function<void(TContextMenuItem)> OnItem;

    // In the middle of the map window (or of the screen), no larger than that.
    void Place()
    {
        if (QWidget *p = parentWidget()) {
            QRect r(QPoint(0, 0), kMenuSize.boundedTo(p->size()));
            r.moveCenter(p->rect().center());
            setGeometry(r);
        } else if (const QScreen *s = QGuiApplication::primaryScreen()) {
            QRect r(QPoint(0, 0), kMenuSize.boundedTo(s->availableGeometry().size()));
            r.moveCenter(s->availableGeometry().center());
            setGeometry(r);
        } else {
            resize(kMenuSize);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(0xE0000000u));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }

    void closeEvent(QCloseEvent *AEvent) override
    {
        FClosed = true;
        QWidget::closeEvent(AEvent);
    }

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AWatched == parentWidget()) {
            if (AEvent->type() == QEvent::Hide)
                close();   // the map window went away: the menu with it
            else if (AEvent->type() == QEvent::Resize)
                Place();
        }
        return false;
    }
};

TMapContextMenu::TMapContextMenu(const TGeoPoint &APoint, QWidget *AParentWindow)
    : FPoint(APoint), FParentWindow(AParentWindow)
{
}

TMapContextMenu::~TMapContextMenu()
{
    *FAlive = false;
    if (FForm) {
        FForm->FClosed = true;
        FForm->OnItem = nullptr;
        FForm->hide();
        // later: the menu may be freed by its own handler, while the list is still reporting the tap
        FForm->deleteLater();
    }
}

QStringList TMapContextMenu::ItemTexts()
{
    return {QStringLiteral("➕ Путевая точка"),
            QStringLiteral("ℹ️ Информация о местности"),
            QStringLiteral("🌞 Положение светил"),
            QStringLiteral("⬜ Фигура с центром"),
            QStringLiteral("📐 Зона/луч/сектор/рубеж"),
            QStringLiteral("🗑 Управление объектами"),
            QStringLiteral("📥 Скачать район…"),
            QStringLiteral("🗺 Открыть MBTiles…"),
            QStringLiteral("💾 Экспорт в MBTiles…"),
            QStringLiteral("❌ Отмена")};
}

void TMapContextMenu::ShowAtTouchPoint()
{
    if (!FForm || FForm->FClosed) {
        FForm = new TMapMenuWindow(FParentWindow);
        FForm->OnItem = [this, alive = std::weak_ptr<bool>(FAlive)](TContextMenuItem AItem) {
            if (!alive.expired())
                ItemClick(AItem);
        };
    }
    FForm->show();
    FForm->raise();
}

QWidget *TMapContextMenu::Form() const
{
    return FForm && !FForm->FClosed ? FForm.data() : nullptr;
}

void TMapContextMenu::ItemClick(TContextMenuItem AItem)
{
    const std::weak_ptr<bool> alive = FAlive;
    if (OnMenuItemClick) {
        // a copy: the handler may free this menu, and the handler with it
        const TMenuItemClickEvent handler = OnMenuItemClick;
        const TGeoPoint point = FPoint;
        handler(this, AItem, point);
    }
    if (alive.expired())
        return;   // the menu was freed, and its window with it
    if (FForm && !FForm->FClosed)
        FForm->close();
}
