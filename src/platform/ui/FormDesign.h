#pragma once
// Every window of the application is drawn for a portrait client area of 410 × 650 device-
// independent pixels and scales or scrolls from there.
#include <QSize>

constexpr QSize kFormDesignSize{410, 650};

// A window carrying this dynamic property (true) belongs to the application, not to whoever shows
// it: closed by the user it is only hidden, and the one who showed it does not free it.
constexpr char kKeptOnCloseProperty[] = "kvKeptOnClose";
