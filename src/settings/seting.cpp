#include "seting.h"
#include "AlgorithmEditor.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "FormDesign.h"
#include "TouchScroll.h"
#include "map.h"
#include "WindowSize.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kCloseQuestion = QStringLiteral("Закрыть окно? Введённые данные будут потеряны.");

} // namespace

std::function<bool(const QUrl &)> Tsettings::OpenUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
std::function<bool(int)> Tsettings::LoadStyle = AppStyles::ApplyStyle;

Tsettings::Tsettings(QWidget *AOwner) : QWidget(AOwner)
{
    FormCreate();
}

Tsettings::~Tsettings()
{
    FormDestroy();
}

QString Tsettings::SettingsFile()
{
    return MapSettingsFile::Path();
}

void Tsettings::FormCreate()
{
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Настройки"));
    WindowSize::FitAndCentre(this, kFormDesignSize, parentWidget());
    FEditingPointID = -1;

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    tbc1 = new QTabWidget(this);
    tbc1->setObjectName(QStringLiteral("tbc1"));
    // five tabs a finger can hit; when they do not fit the width the bar scrolls by its arrows
    tbc1->tabBar()->setExpanding(false);
    tbc1->tabBar()->setUsesScrollButtons(true);
    tbc1->tabBar()->setElideMode(Qt::ElideNone);
    // Check boxes draw their box themselves, larger than the styles' and with a frame in the text
    // colour, so an unticked box shows in every style; a ticked one is filled.
    tbc1->setStyleSheet(QStringLiteral("QTabBar::tab { min-height: %1px; padding-left: 6px; padding-right: 6px; }"
                                       "QTabBar::scroller { width: %2px; }"
                                       "QTabBar QToolButton { min-width: %1px; }"
                                       "QCheckBox { spacing: 10px; }"
                                       "QCheckBox::indicator { width: 24px; height: 24px; border: 2px solid palette(text);"
                                       " border-radius: 4px; background-color: palette(base); }"
                                       "QCheckBox::indicator:checked { background-color: palette(highlight);"
                                       " border: 2px solid palette(text); }")
                            .arg(TouchScroll::kMinTargetPx)
                            .arg(2 * TouchScroll::kMinTargetPx));
    outer->addWidget(tbc1);

    AddTab(all, QStringLiteral("all"), QStringLiteral("общие"));
    AddTab(db, QStringLiteral("db"), QStringLiteral("база данных"));
    AddTab(map, QStringLiteral("map"), QStringLiteral("карта"));
    AddTab(algoritm, QStringLiteral("algoritm"), QStringLiteral("алгоритм"));
    AddTab(tabInterface, QStringLiteral("tabInterface"), QStringLiteral("Интерфейс"));

    CreateMapTab();
    CreateAlgorithmTab();
    CreateDbTab();
    CreateInterfaceTab();
    LoadMapSettings();
    CreateGeneralTab();
    FillPointsGrid();
    tbc1->setCurrentIndex(1);   // "база данных"
}

// A tab whose content lies in a scroll box that follows a finger; APage receives the content.
QScrollArea *Tsettings::AddTab(QWidget *&APage, const QString &AName, const QString &ACaption)
{
    auto *page = new QWidget;
    page->setObjectName(AName + QStringLiteral("Page"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    QScrollArea *box = TouchScroll::ScrollBox(page);
    v->addWidget(box);
    APage = new QWidget;
    APage->setObjectName(AName);
    box->setWidget(APage);
    tbc1->addTab(page, ACaption);
    FScrollBoxes.append(box);
    return box;
}

void Tsettings::FormDestroy()
{
    // a window freed without a close (the application quits) still keeps the map settings
    if (!FSaved)
        SaveMapSettings();
}

void Tsettings::closeClick()
{
    close();
}

void Tsettings::closeEvent(QCloseEvent *AEvent)
{
    const bool typed = Dialogs::hasTypedInput(this) || (FAlgorithmEditor && FAlgorithmEditor->HasTypedInput());
    if (typed && !Dialogs::confirm(this, kCloseQuestion, Dialogs::Answer::No)) {
        AEvent->ignore();
        return;
    }
    QString error;
    if (!SaveMapSettings(&error)
        && !Dialogs::confirm(this,
                             QStringLiteral("Настройки карты не сохранены: %1\r\nЗакрыть окно всё равно?").arg(error),
                             Dialogs::Answer::No)) {
        AEvent->ignore();
        return;
    }
    FSaved = true;   // saved, or the user chose to leave without it
    QWidget::closeEvent(AEvent);
}

// ---- algorithm tab ------------------------------------------------------------------------------

void Tsettings::CreateAlgorithmTab()
{
    // The editor of the action checklists: its own scroll box fills the tab; it loads the list
    // and shows the first checklist when it is made.
    FAlgorithmLayout = new QVBoxLayout(algoritm);
    FAlgorithmLayout->setContentsMargins(0, 0, 0, 0);
    FAlgorithmEditor = new TAlgorithmEditor(algoritm);
    FAlgorithmEditor->setObjectName(QStringLiteral("AlgorithmEditor"));
    FAlgorithmLayout->addWidget(FAlgorithmEditor);
}
