#include "FAQ.h"

Tfaqs::Tfaqs(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Справка"));
    resize(410, 650);
}
