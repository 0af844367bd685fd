#include "doing.h"

Tdoings::Tdoings(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Расчеты"));
    resize(410, 650);
}
