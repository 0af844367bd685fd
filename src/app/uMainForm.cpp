/*
 * The main menu window: five buttons placed in design units on a scaled panel, each opening one
 * area's window through a factory. ShowChildForm creates the window, watches it with an event
 * filter and hides the menu; when that window's Close event arrives, ChildFormClose runs from the
 * event queue, deletes the window unless it carries the keep property, and shows the menu again.
 * FChild, a QPointer, holds the one open window, so a click while one is open does nothing. At
 * construction the saved style and the exact-datum option are read from the settings file in the
 * documents folder.
 */
#include "uMainForm.h"
#include "AppInfo.h"
#include "AppPaths.h"
#include "AppStyles.h"
#include "Dialogs.h"
#include "FAQ.h"
#include "FormDesign.h"
#include "IniFile.h"
#include "doing.h"
#include "map.h"
#include "uExactDatum.h"
#include "uScaledLayout.h"
#include "WindowSize.h"
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TMainForm::TFormFactory TMainForm::MapFormFactory;
TMainForm::TFormFactory TMainForm::SettingsFormFactory;
TMainForm::TFormFactory TMainForm::AssessmentFormFactory;

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Контрольная группа"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The scaled panel fills the window without margins; every control below is placed on it in
    // coordinates of kFormDesignSize.
    scldlyt1 = new TScaledLayout(kFormDesignSize, this);
    scldlyt1->setObjectName(QStringLiteral("scldlyt1"));
    outer->addWidget(scldlyt1);

    auto makeButton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, scldlyt1);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };
    btn_map = makeButton("btn_map", QStringLiteral("карта"));
    btn_seting = makeButton("btn_seting", QStringLiteral("настройки"));
    btn_FAQ = makeButton("btn_FAQ", QStringLiteral("справка"));
    btn_doing = makeButton("btn_doing", QStringLiteral("Расчеты"));
    btn_algoritm = makeButton("btn_algoritm", QStringLiteral("Практическая оценка "));

    // Two buttons have their own text colour (and "настройки" its own font); the others follow
    // the style. The style sheets repeat the colours, give these two buttons backgrounds the
    // colours stand out on and give the menu buttons corner radius 3.
    // "карта" sits on a dark face in the default look, where chartreuse would vanish on the
    // light grey of an ordinary button; the styles give both buttons faces of their own.
    auto colours = [](QPushButton *b, const QColor &text, const QColor &face) {
        // Sets the text colour, and the button face only when a valid colour is given: the
        // settings button passes QColor() and keeps the style's face.
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, text);
        if (face.isValid())
            pal.setColor(QPalette::Button, face);
        b->setPalette(pal);
    };
    colours(btn_map, QColor(QStringLiteral("chartreuse")), QColor(QStringLiteral("#2b3a1f")));
    colours(btn_seting, QColor(QStringLiteral("blue")), QColor());
    btn_seting->setFont(QFont(QStringLiteral("Arial")));

    // 16 design pixels for the three buttons without a font of their own; the map and settings
    // buttons get 22 and 20.
    const double defaultPx = 16;
    scldlyt1->place(btn_map, QRect(24, 41, 217, 117), 22);
    scldlyt1->place(btn_seting, QRect(249, 41, 129, 117), 20);
    scldlyt1->place(btn_FAQ, QRect(24, 184, 112, 121), defaultPx);
    scldlyt1->place(btn_doing, QRect(144, 184, 234, 121), defaultPx);
    scldlyt1->place(btn_algoritm, QRect(24, 336, 354, 97), defaultPx);

    stat1 = new QWidget(scldlyt1);
    stat1->setObjectName(QStringLiteral("stat1"));
    stat1->setAttribute(Qt::WA_StyledBackground, true);
    auto *statLayout = new QHBoxLayout(stat1);
    statLayout->setContentsMargins(8, 0, 8, 0);
    lbl1 = new QLabel(stat1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    statLayout->addWidget(lbl1);
    // The status strip spans the full design width along the bottom 50 design pixels: for a design
    // 650 high it runs from y 600 to 650.
    scldlyt1->place(stat1, QRect(0, kFormDesignSize.height() - 50, kFormDesignSize.width(), 50), 14);

    connect(btn_map, &QPushButton::clicked, this, &TMainForm::btn_mapClick);
    connect(btn_seting, &QPushButton::clicked, this, &TMainForm::btn_setingClick);
    connect(btn_FAQ, &QPushButton::clicked, this, &TMainForm::btn_FAQClick);
    connect(btn_doing, &QPushButton::clicked, this, &TMainForm::btn_doingClick);
    connect(btn_algoritm, &QPushButton::clicked, this, &TMainForm::btn_algoritmClick);

    // The window is sized and centred after all placing, and the saved options are applied last.
    WindowSize::FitAndCentre(this, kFormDesignSize, parent);
    FormCreate();
}

TMainForm::~TMainForm()
{
    // FChild is null if the window was already destroyed; otherwise it is deleted with the menu,
    // including one that carries the keep property.
    if (FChild) {
        FChild->removeEventFilter(this);
        delete FChild;
    }
}

void TMainForm::FormCreate()
{
    ApplySavedStyle();
    ApplySavedDatumOption();
}

bool TMainForm::ApplySavedDatumOption()
{
    IniFile ini;
    const QString path = AppPaths::documentsFile(AppInfo::SettingsFileName());
    // True only when the file exists, loads and has ExactSK42 set; any failure sets the option
    // off, so ExactDatum is set on every call.
    const bool exact = QFileInfo::exists(path) && ini.load(path) && TMapOptions::Read(ini).ExactSK42;
    ExactDatum::SetEnabled(exact);
    return exact;
}

int TMainForm::ApplySavedStyle()
{
    const QString path = AppPaths::documentsFile(AppInfo::SettingsFileName());
    if (!QFileInfo::exists(path))
        return 0;
    IniFile ini;
    if (!ini.load(path))
        return 0;
    const QString name = ini.readString(AppInfo::InterfaceSection(), AppInfo::StyleKey());
    if (name.isEmpty())
        return 0;
    const int index = AppStyles::StyleIndex(name);
    // Position 0 counts as nothing to apply: 0 is returned without calling ApplyStyle.
    if (index == 0)
        return 0;
    // A style that fails to apply also gives 0, as if none were saved.
    return AppStyles::ApplyStyle(index) ? index : 0;
}

void TMainForm::ShowChildForm(const TFormFactory &factory)
{
    if (!factory) {
        Dialogs::message(this, QStringLiteral("Раздел в разработке."));
        return;
    }
    if (FChild)   // a window is already open from the menu
        return;
    QWidget *form = factory();
    if (!form)
        return;
    form->setAttribute(Qt::WA_DeleteOnClose, false);   // we free it ourselves in ChildFormClose
    // The filter lets the menu see the window's Close event.
    form->installEventFilter(this);
    FChild = form;
    // Only a window with no size or exactly 640 × 480 is fitted to the design size and centred
    // over the menu; any other size it set is kept.
    if (form->size().isEmpty() || form->size() == QSize(640, 480))
        WindowSize::FitAndCentre(form, kFormDesignSize, this);
    // The menu hides before the window shows.
    hide();
    form->show();
    form->raise();
    form->activateWindow();
}

QWidget *TMainForm::OpenMapForm()
{
    if (Tmaps *existing = maps())
        return existing;
    return new Tmaps();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FChild && event->type() == QEvent::Close) {
        auto *form = FChild.data();
        // Handled later from the queue, once the Close event has run its course: by then an
        // accepted close has hidden the window and a refused one left it visible, which
        // ChildFormClose checks.
        QMetaObject::invokeMethod(this, [this, form] { ChildFormClose(form); }, Qt::QueuedConnection);
    }
    // The event is passed on, never consumed, so the window still decides on its own close.
    return QWidget::eventFilter(watched, event);
}

void TMainForm::ChildFormClose(QWidget *form)
{
    // The closed window is destroyed: nothing of it survives to the next opening. A window that
    // refused to close stays open, and the menu stays hidden behind it.
    if (FChild && FChild == form) {
        // Still visible means the close was refused.
        if (form->isVisible())
            return;
        FChild = nullptr;
        form->removeEventFilter(this);
        if (!form->property(kKeptOnCloseProperty).toBool())   // one the application keeps only hides
            form->deleteLater();
    }
    // The menu comes back also when the pointer no longer matches, for example when FChild went
    // null because the window was already destroyed.
    show();
}

void TMainForm::btn_mapClick() { ShowChildForm(MapFormFactory); }
void TMainForm::btn_setingClick() { ShowChildForm(SettingsFormFactory); }
// The help and task areas build their windows here and never get the in-development message.
void TMainForm::btn_FAQClick() { ShowChildForm([] { return new Tfaqs(); }); }
void TMainForm::btn_doingClick() { ShowChildForm([] { return new Tdoings(); }); }
void TMainForm::btn_algoritmClick() { ShowChildForm(AssessmentFormFactory); }
