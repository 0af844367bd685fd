#pragma once
#include <QWidget>

// The calculation-task window.
class Tdoings : public QWidget
{
    Q_OBJECT
public:
    explicit Tdoings(QWidget *parent = nullptr);
};
