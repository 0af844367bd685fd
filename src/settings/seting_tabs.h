#pragma once
// What the settings window's tab files share: each seting_<tab>.cpp builds one tab of Tsettings
// and holds its handlers.
#include "TouchScroll.h"
#include <QLabel>

namespace SetingTabs {

// A caption over or beside its field; a long one breaks onto further lines.
inline QLabel *Caption(const QString &AText, QWidget *AParent, bool AWrap = false)
{
    auto *l = new QLabel(AText, AParent);
    l->setWordWrap(AWrap);
    return l;
}

}
