#pragma once
// The pieces the dialogs of the assessment are built from (the burst dialog and the window's
// selection, polar-target, quick-information and polygon dialogs): a drop-down of points made for
// a finger and read back, a line of buttons, a typed number.
#include "uBurstCalc.h"
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

class QComboBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace DialogParts {

// Finds a point of the database by its identifier: false when it is gone.
using TLookup = std::function<bool(std::int32_t id, TPointRecord &point)>;

// The item data of a drop-down entry that stands for no point ("(не выбран)").
constexpr int kNoPoint = -1;

// A drop-down of (name, ID) in the given order, a fingertip high, the first entry chosen; `hint`
// shows while it is empty. It takes the wheel only once entered.
QComboBox *PointCombo(QWidget *parent, const QList<QPair<QString, std::int32_t>> &points, const QString &hint);

// The point a drop-down of points holds, looked up again now: none (no entry, or the "no point"
// entry), chosen but gone from the database (or no look-up at all), or found with its copy.
TChosenPoint ChosenPoint(const QComboBox *combo, const TLookup &lookup);

// Buttons a fingertip high side by side, each made on `parent` with its caption and stored where
// its pointer says.
QHBoxLayout *ButtonLine(QWidget *parent, std::initializer_list<std::pair<QPushButton **, QString>> buttons);

} // namespace DialogParts
