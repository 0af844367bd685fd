/*
 * Builds the interface tab, a style selector with an apply button, and applies and stores the
 * chosen style. The selector lists AppStyles::StyleNames and starts on the style stored in the
 * settings file. Applying calls LoadStyle with a one-based number, and only on success writes the
 * style name back to the file.
 */
#include "seting.h"
#include "seting_tabs.h"
#include "AppInfo.h"
#include "AppStyles.h"
#include "AtomicFile.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include "IniFile.h"
#include <QComboBox>
#include <QPushButton>
#include <QVBoxLayout>

using SetingTabs::Caption;

// ---- interface tab ------------------------------------------------------------------------------

void Tsettings::CreateInterfaceTab()
{
    auto *col = new QVBoxLayout(tabInterface);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);
    col->addWidget(Caption(QStringLiteral("Стиль оформления:"), tabInterface));
    cmbStyle = TouchScroll::Selector(tabInterface, QStringLiteral("cmbStyle"));
    cmbStyle->addItems(AppStyles::StyleNames());
    col->addWidget(cmbStyle);
    auto *row = new TButtonRow(tabInterface, QMargins(0, 4, 0, 0));
    btnApplyStyle = row->addButton(QStringLiteral("Применить стиль"), 1);
    btnApplyStyle->setObjectName(QStringLiteral("btnApplyStyle"));
    col->addWidget(row);
    col->addStretch(1);

    IniFile ini;
    ini.load(SettingsFile());
    const int index = AppStyles::StyleIndex(ini.readString(AppInfo::InterfaceSection(), AppInfo::StyleKey()));
    // StyleIndex is read as one-based, with 0 or less meaning no match: a stored name at index 3
    // selects row 2, and an unknown or missing name selects row 0.
    cmbStyle->setCurrentIndex(index > 0 ? index - 1 : 0);

    connect(btnApplyStyle, &QPushButton::clicked, this, &Tsettings::btnApplyStyleClick);
}

void Tsettings::btnApplyStyleClick()
{
    const int index = cmbStyle->currentIndex();
    // The index is -1 only when the selector holds no rows.
    if (index < 0)
        return;
    const QString name = cmbStyle->currentText();
    // Row 0 is passed as style 1, matching the one-based numbers of StyleIndex.
    if (!LoadStyle || !LoadStyle(index + 1)) {
        // the previous style stays, and so does the stored name
        Dialogs::error(this, QStringLiteral("Не удалось применить стиль: встроенный стиль «%1» не найден или повреждён.")
                                 .arg(name));
        return;
    }
    const QString path = SettingsFile();
    IniFile ini;
    // When the file cannot be loaded it is kept aside under the "bad" tag before saveAs replaces
    // it with what ini now holds.
    if (!ini.load(path))
        backupAside(path, QStringLiteral("bad"));
    ini.writeString(AppInfo::InterfaceSection(), AppInfo::StyleKey(), name);
    QString error;
    if (!ini.saveAs(path, &error)) {
        Dialogs::error(this, QStringLiteral("Стиль применён, но не сохранён для следующего запуска: %1").arg(error));
        return;
    }
    Dialogs::message(this, QStringLiteral("Стиль применён."));
}
