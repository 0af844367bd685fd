#pragma once
// Every window of the application is drawn for a portrait client area of 410 × 650 device-
// independent pixels and scales or scrolls from there.
#include <QSize>

constexpr QSize kFormDesignSize{410, 650};
