/*
 * Builds the map tab of the settings window and moves its values between the widgets and the
 * settings file. LoadMapSettings reads TMapSettings and TMapOptions into the selectors, sliders
 * and check boxes. SaveMapSettings reads the file again, overwrites only this tab's keys and saves
 * it; BtnApplyClick then asks an open map window to reload. CreateMapTab must have built every
 * widget before either runs, because both use the widgets without checks.
 */
#include "seting.h"
#include "seting_tabs.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "AtomicFile.h"
#include "ButtonRow.h"
#include "map.h"
#include "uExactDatum.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using SetingTabs::Caption;
using TouchScroll::Tall;

namespace {

// The row order of each list is its stored value: the cache mode is saved as its row number, and
// the coordinate format as the code at the same position in kCoordFormatCodes. kCoordFormats and
// kCoordFormatCodes must therefore keep the same length and order.
const char *const kCacheModes[] = {"Кэш + интернет", "Только кэш", "Только интернет"};
const char *const kCoordFormats[] = {"DD (десятичные градусы)", "DM (градусы + десятичные минуты)",
                                     "DMS (градусы, минуты, секунды)"};
const char *const kCoordFormatCodes[] = {"DD", "DM", "DMS"};

} // namespace

// ---- map tab ------------------------------------------------------------------------------------

void Tsettings::CreateMapTab()
{
    auto *col = new QVBoxLayout(map);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    auto *form = new QFormLayout;
    // WrapAllRows puts each caption above its field, so the field gets the full width of the tab.
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    col->addLayout(form);

    cmbMapSource = TouchScroll::Selector(map, QStringLiteral("cmbMapSource"));
    for (const TMapSource &source : MapSourceTable())   // in the order of their ordinals
        cmbMapSource->addItem(source.Name);
    form->addRow(Caption(QStringLiteral("Источник карты:"), map), cmbMapSource);

    cmbCacheMode = TouchScroll::Selector(map, QStringLiteral("cmbCacheMode"));
    for (const char *s : kCacheModes)
        cmbCacheMode->addItem(QString::fromUtf8(s));
    form->addRow(Caption(QStringLiteral("Режим кэша:"), map), cmbCacheMode);

    // Builds one slider with its value label on a form row. The page step is a sixteenth of the
    // range, at least 1: the 16–512 memory slider steps by 31, and the 100–4096 disk slider by
    // 3996 / 16 = 249.
    auto slider = [this, form](QSlider *&trk, QLabel *&lbl, const char *name, const char *lblName,
                               const QString &caption, int lo, int hi, int value) {
        trk = Tall(new QSlider(Qt::Horizontal, map));
        trk->setObjectName(QString::fromLatin1(name));
        trk->setRange(lo, hi);
        trk->setValue(value);
        trk->setPageStep(std::max(1, (hi - lo) / 16));
        TouchScroll::GuardWheel(trk);
        lbl = new QLabel(map);
        lbl->setObjectName(QString::fromLatin1(lblName));
        lbl->setMinimumWidth(70);
        lbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *row = new QHBoxLayout;
        row->addWidget(trk, 1);
        row->addWidget(lbl);
        form->addRow(Caption(caption, map), row);
        // A change on either slider refreshes both labels, not only its own.
        connect(trk, &QSlider::valueChanged, this, &Tsettings::UpdateCacheLabels);
    };
    slider(trkMemCache, lblMemCache, "trkMemCache", "lblMemCache", QStringLiteral("Кэш в памяти:"), 16, 512, 64);
    slider(trkDiskCache, lblDiskCache, "trkDiskCache", "lblDiskCache", QStringLiteral("Кэш на диске:"), 100, 4096, 512);
    // Each setValue runs before its slider is connected, so the labels are first filled here, once
    // both sliders and both labels exist.
    UpdateCacheLabels();

    chkUseCache = Tall(new QCheckBox(QStringLiteral("Использовать кэш"), map));
    chkUseCache->setObjectName(QStringLiteral("chkUseCache"));
    chkUseCache->setChecked(true);
    form->addRow(chkUseCache);

    cmbCoordFormat = TouchScroll::Selector(map, QStringLiteral("cmbCoordFormat"));
    for (const char *s : kCoordFormats)
        cmbCoordFormat->addItem(QString::fromUtf8(s));
    form->addRow(Caption(QStringLiteral("Формат координат:"), map), cmbCoordFormat);

    cmbCoordSystem = TouchScroll::Selector(map, QStringLiteral("cmbCoordSystem"));
    for (int i = 0; i < MapStatusLine::kSystemCount; ++i)
        cmbCoordSystem->addItem(MapStatusLine::SystemName(i));
    form->addRow(Caption(QStringLiteral("Система координат:"), map), cmbCoordSystem);

    lblExactSK42 = Caption(QStringLiteral("Точное преобразование СК-42 ↔ WGS84 (ГОСТ Р 51794-2008)"), map, true);
    lblExactSK42->setObjectName(QStringLiteral("lblExactSK42"));
    form->addRow(lblExactSK42);
    chkExactSK42 = Tall(new QCheckBox(QStringLiteral("Использовать точное преобразование"), map));
    chkExactSK42->setObjectName(QStringLiteral("chkExactSK42"));
    form->addRow(chkExactSK42);

    auto *buttons = new TButtonRow(map, QMargins(0, 8, 0, 0));
    btnClearCache = buttons->addButton(QStringLiteral("Очистить кэш"), 1);
    btnClearCache->setObjectName(QStringLiteral("btnClearCache"));
    BtnApply = buttons->addButton(QStringLiteral("Применить"), 1);
    BtnApply->setObjectName(QStringLiteral("BtnApply"));
    col->addWidget(buttons);
    col->addStretch(1);

    connect(btnClearCache, &QPushButton::clicked, this, &Tsettings::btnClearCacheClick);
    connect(BtnApply, &QPushButton::clicked, this, &Tsettings::BtnApplyClick);
}

void Tsettings::UpdateCacheLabels()
{
    // Shows each slider value in megabytes, so a value of 64 gives "64 МБ".
    lblMemCache->setText(QStringLiteral("%1 МБ").arg(trkMemCache->value()));
    lblDiskCache->setText(QStringLiteral("%1 МБ").arg(trkDiskCache->value()));
}

void Tsettings::LoadMapSettings()
{
    IniFile ini;
    ini.load(SettingsFile());   // a file that cannot be read gives the defaults
    const TMapSettings s = TMapSettings::Read(ini);
    const TMapOptions o = TMapOptions::Read(ini);
    const int sourceCount = int(MapSourceTable().size());
    // A stored source outside the table falls back to the first source.
    cmbMapSource->setCurrentIndex(s.MapSource >= 0 && s.MapSource < sourceCount ? s.MapSource : 0);
    cmbCacheMode->setCurrentIndex(s.CacheMode);
    cmbCoordSystem->setCurrentIndex(s.CoordSystemIndex);
    // setValue clamps to the slider range, so a stored 2000 MB memory cache shows as 512.
    trkMemCache->setValue(s.MemCacheMB);
    trkDiskCache->setValue(s.DiskCacheMB);
    chkUseCache->setChecked(s.UseCache);
    // An unknown or empty format code keeps DD on row 0. The comparison is case-sensitive, so "dm"
    // also gives DD.
    int format = 0;
    for (int i = 0; i < int(std::size(kCoordFormatCodes)); ++i)
        if (s.CoordFormat == QLatin1String(kCoordFormatCodes[i]))
            format = i;
    cmbCoordFormat->setCurrentIndex(format);
    chkExactSK42->setChecked(o.ExactSK42);
    UpdateCacheLabels();
}

bool Tsettings::SaveMapSettings(QString *AError)
{
    const QString path = SettingsFile();
    IniFile ini;
    if (!ini.load(path))
        backupAside(path, QStringLiteral("bad"));   // kept before it is replaced
    // the keys of this tab change; the rest of [Map] and the other sections stay as read
    TMapSettings s = TMapSettings::Read(ini);
    s.MapSource = cmbMapSource->currentIndex();
    s.CacheMode = cmbCacheMode->currentIndex();
    s.MemCacheMB = trkMemCache->value();
    s.DiskCacheMB = trkDiskCache->value();
    s.UseCache = chkUseCache->isChecked();
    const int format = cmbCoordFormat->currentIndex();
    // An empty selector gives index -1, which falls back to "DD" instead of reading before the
    // start of the array.
    s.CoordFormat = QString::fromLatin1(kCoordFormatCodes[format >= 0 ? format : 0]);
    s.CoordSystemIndex = cmbCoordSystem->currentIndex();
    s.Write(ini);
    // TMapOptions is read from the same ini after s.Write, so the changes to both structures go
    // out in one save.
    TMapOptions o = TMapOptions::Read(ini);
    o.ExactSK42 = chkExactSK42->isChecked();
    o.Write(ini);
    QString error;
    if (ini.saveAs(path, &error)) {
        // the datum option holds for the whole process: the coordinate services follow it at once,
        // an open map window when it reloads its settings
        if (!maps())
            ExactDatum::SetEnabled(o.ExactSK42);
        return true;
    }
    // AError may be null, in which case the saveAs message is dropped.
    if (AError)
        *AError = error;
    return false;
}

void Tsettings::BtnApplyClick()
{
    QString error;
    if (!SaveMapSettings(&error)) {
        Dialogs::error(this, QStringLiteral("Настройки карты не сохранены: %1").arg(error));
        return;
    }
    // The reload runs only after a successful save, so the map window reads the values just
    // written.
    if (Tmaps *m = maps())
        m->ReloadSettings();
}

void Tsettings::btnClearCacheClick()
{
    // This only shows a notice; nothing is cleared by this handler.
    Dialogs::message(this, QStringLiteral("Кэш будет очищен после перезапуска приложения (или при следующем применении настроек)."));
}
