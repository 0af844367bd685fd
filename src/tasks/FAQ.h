#pragma once
#include <QWidget>

// The help window: topics on the duties of the control-group chief.
class Tfaqs : public QWidget
{
    Q_OBJECT
public:
    explicit Tfaqs(QWidget *parent = nullptr);
};
