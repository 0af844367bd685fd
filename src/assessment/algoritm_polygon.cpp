/*
 * Builds a modeless dialog with a name field and four X/Y pairs inside a scroll area, with OK and
 * Cancel below it outside the scroll. ShowDialog creates it, keeps the handler and shows it. On OK
 * every corner is read and range-checked in turn, and only when all four pass is a closed, green
 * TUserPolygon built and moved to the handler. An empty name becomes "Полигон" followed by the
 * time from Clock, which a test can replace.
 */
#include "algoritm_polygon.h"
#include "Dialogs.h"
#include "NumberField.h"
#include "TouchScroll.h"
#include "WindowSize.h"
#include "uDialogParts.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

using TouchScroll::Tall;

TPolygonDialog::TPolygonDialog(QWidget *AOwner)
    : TFieldDialog(AOwner, QStringLiteral("FPolygonDialog"), QStringLiteral("Создание полигона (4 точки)"))
{
    const TouchScroll::TScrollForm scroll = TouchScroll::ScrollForm(this);
    FScrollBox = scroll.Box;
    QWidget *content = scroll.Content;
    auto *form = new QFormLayout(content);
    form->setContentsMargins(10, 10, 10, 10);
    // Rows whose caption leaves too little room put their field on the next line, which helps on
    // narrow windows.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);

    FEdtName = Tall(new QLineEdit(content));
    form->addRow(QStringLiteral("Название полигона:"), FEdtName);
    for (int k = 0; k < 4; ++k) {
        auto *row = new QHBoxLayout;
        FEdtX[k] = Tall(new QLineEdit(QStringLiteral("0"), content));
        FEdtY[k] = Tall(new QLineEdit(QStringLiteral("0"), content));
        row->addWidget(FEdtX[k], 1);
        row->addWidget(new QLabel(QStringLiteral("Y:"), content));
        row->addWidget(FEdtY[k], 1);
        form->addRow(QStringLiteral("Точка %1 X:").arg(k + 1), row);
    }
    // the two buttons stay in reach under the scrolled fields
    QHBoxLayout *buttons = DialogParts::ButtonLine(this, {{&FBtnOK, QStringLiteral("OK")},
                                                          {&FBtnCancel, QStringLiteral("Отмена")}});
    buttons->setContentsMargins(10, 5, 10, 10);
    scroll.Outer->addLayout(buttons);
    connect(FBtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(FBtnCancel, &QPushButton::clicked, this, &TPolygonDialog::CloseDiscarding);
    WindowSize::FitAndCentre(this, QSize(480, 520), AOwner);
}

TPolygonDialog *TPolygonDialog::ShowDialog(QWidget *AOwner, TPolygonCreatedEvent AOnCreated)
{
    auto *dialog = new TPolygonDialog(AOwner);
    // The handler is stored before show(), so it is in place before any click can reach OK.
    dialog->FOnPolygonCreated = std::move(AOnCreated);
    dialog->show();
    return dialog;
}

void TPolygonDialog::BtnOKClick()
{
    QList<TGeoPoint> points;
    for (int k = 0; k < 4; ++k) {
        // A fresh reader for each corner: a bad field in corner 2 stops the loop there, and
        // corners 3 and 4 are not read.
        NumberField::Reader num;
        const TGeoPoint p{num.plain(FEdtX[k], QStringLiteral("Точка %1 X").arg(k + 1)),
                          num.plain(FEdtY[k], QStringLiteral("Точка %1 Y").arg(k + 1))};
        if (!num.ok())
            return;
        if (!p.IsValid()) {
            // metres typed where degrees belong would put the corner off the earth
            Dialogs::error(this, QStringLiteral("Точка %1: широта должна быть от -90 до 90°, долгота — от -180 до 180°.")
                                     .arg(k + 1));
            return;
        }
        points.append(p);
    }
    // Without a handler the corners are still checked but no polygon is built; the dialog closes
    // either way.
    if (FOnPolygonCreated) {
        auto polygon = std::make_unique<TUserPolygon>();
        QString name = FEdtName->text().trimmed();
        if (name.isEmpty())
            name = QStringLiteral("Полигон ") + (Clock ? Clock() : QTime::currentTime()).toString(QStringLiteral("hh:mm:ss"));
        polygon->SetName(name);
        polygon->SetColor(kPolygonColor);
        polygon->SetPoints(points);
        polygon->SetClosed(true);
        // Ownership moves to the handler, and the local pointer is empty afterwards.
        FOnPolygonCreated(std::move(polygon));
    }
    CloseDiscarding();
}
