/*
 * Builds the burst dialog: a scrolled column holding a name field, three point drop-downs, height
 * and main direction fields, a toggle between polar and rectangular entry with its two pairs of
 * fields, and a memo, with Решить and Отмена outside the scroll. Points are resolved only through
 * the lookup given at construction, both to fill the drop-downs and again when Решить is pressed.
 * Решить reads the numbers, hands a TBurstInput to CalculateBurst, passes a successful row to
 * OnResult and writes the memo. ShowBreakForm refuses to open the dialog when no target is chosen.
 */
#include "uBurstDialog.h"
#include "WindowSize.h"
#include "Dialogs.h"
#include "NumberField.h"
#include "TouchScroll.h"
#include "uDialogParts.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace {

// The first entry of the post and position lists only, stored with DialogParts::kNoPoint as its
// data.
const QString kNotChosen = QStringLiteral("(не выбран)");

}

using TouchScroll::Tall;

TBreakForm::TBreakForm(QWidget *parent, const QList<std::int32_t> &knpIDs, const QList<std::int32_t> &opIDs,
                       const QList<std::int32_t> &targetIDs, TLookup lookup)
    : TFieldDialog(parent, QStringLiteral("FBreakForm"), QStringLiteral("Расчёт разрыва")), FLookup(std::move(lookup))
{

    const TouchScroll::TScrollForm form = TouchScroll::ScrollColumn(this, 10, 4);
    FScrollBox = form.Box;
    QWidget *content = form.Content;
    QVBoxLayout *col = form.Column;

    auto caption = [&](const QString &text) {
        auto *l = new QLabel(text, content);
        l->setWordWrap(true);
        col->addWidget(l);
        return l;
    };
    auto edit = [&](const QString &text) {
        auto *e = Tall(new QLineEdit(text, content));
        col->addWidget(e);
        return e;
    };
    // An ID the lookup cannot resolve, or any ID when there is no lookup, gets no entry, so a list
    // may end up shorter than its IDs.
    auto combo = [&](const QList<std::int32_t> &ids, bool withNone) {
        auto *c = Tall(new QComboBox(content));
        if (withNone)
            c->addItem(kNotChosen, DialogParts::kNoPoint);
        for (std::int32_t id : ids) {
            TPointRecord p;
            if (FLookup && FLookup(id, p))
                c->addItem(p.Name, id);
        }
        // Index 0 is "(не выбран)" for the post and position lists but the first real target for
        // the target list; a list with no entries is left with no selection.
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
        col->addWidget(c);
        return c;
    };

    caption(QStringLiteral("Название разрыва:"));
    FBreakNameEdit = edit(QString());
    FBreakNameEdit->setPlaceholderText(QStringLiteral("Если пусто, будет \"Разрыв от ...\""));
    caption(QStringLiteral("КНП:"));
    FBreakKNP = combo(knpIDs, true);
    caption(QStringLiteral("ОП:"));
    FBreakOP = combo(opIDs, true);
    caption(QStringLiteral("Цель:"));
    FBreakTarget = combo(targetIDs, false);
    caption(QStringLiteral("Высота разрыва (м):"));
    FBreakHeightEdit = edit(QStringLiteral("0"));
    caption(QStringLiteral("Основное направление (дел. угл.):"));
    FBreakONEdit = edit(QStringLiteral("0"));
    caption(QStringLiteral("Режим ввода разрыва:"));
    FBreakSwitch = Tall(new QPushButton(content));
    FBreakSwitch->setCheckable(true);
    col->addWidget(FBreakSwitch);

    lblDist = caption(QStringLiteral("Дальность до разрыва (м) с КНП:"));
    FBreakDistEdit = edit(QStringLiteral("0"));
    lblAngle = caption(QStringLiteral("Угол до разрыва (дел. угл.) с КНП:"));
    FBreakAngleEdit = edit(QStringLiteral("0"));
    lblX = caption(QStringLiteral("X разрыва (м):"));
    FBreakXEdit = edit(QStringLiteral("0"));
    lblY = caption(QStringLiteral("Y разрыва (м):"));
    FBreakYEdit = edit(QStringLiteral("0"));

    FBreakMemo = new QPlainTextEdit(content);
    FBreakMemo->setReadOnly(true);
    FBreakMemo->setFixedHeight(200);
    col->addWidget(FBreakMemo);

    col->addStretch(1);

    // the two buttons stay in reach under the scrolled fields
    QHBoxLayout *buttons = DialogParts::ButtonLine(this, {{&btnSolve, QStringLiteral("Решить")},
                                                          {&btnCancel, QStringLiteral("Отмена")}});
    buttons->setContentsMargins(10, 5, 10, 10);
    form.Outer->addLayout(buttons);

    // The toggle's checked state decides the mode: checked means rectangular.
    connect(FBreakSwitch, &QPushButton::toggled, this, [this](bool on) { FBreakSwitchChange(on); });
    connect(btnSolve, &QPushButton::clicked, this, [this] { btnSolveClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &TBreakForm::CloseDiscarding);
    // Called directly because the button starts unchecked and emits no toggled signal, so without
    // this call all eight mode fields would stay visible.
    FBreakSwitchChange(false);

    // 440 × 1000 where the screen allows; the scroll box carries the rest
    WindowSize::FitAndCentre(this, QSize(440, 1000), parent);
}

TBreakForm *TBreakForm::ShowBreakForm(QWidget *parent, const QList<std::int32_t> &knpIDs,
                                      const QList<std::int32_t> &opIDs, const QList<std::int32_t> &targetIDs,
                                      TLookup lookup, TResultHandler onResult)
{
    // Checked before anything is built: with no targets no dialog exists and the caller receives
    // nullptr.
    if (targetIDs.isEmpty()) {
        Dialogs::message(parent, QStringLiteral("Сначала выберите хотя бы одну цель."));
        return nullptr;
    }
    auto *form = new TBreakForm(parent, knpIDs, opIDs, targetIDs, std::move(lookup));
    // The handler is set before show(), so it is in place before Решить can be pressed.
    form->OnResult = std::move(onResult);
    form->show();
    return form;
}

void TBreakForm::FBreakSwitchChange(bool rectangular)
{
    FBreakSwitch->setText(rectangular ? QStringLiteral("Координаты X и Y") : QStringLiteral("Дальность и угол с КНП"));
    for (QWidget *w : {static_cast<QWidget *>(lblDist), static_cast<QWidget *>(FBreakDistEdit),
                       static_cast<QWidget *>(lblAngle), static_cast<QWidget *>(FBreakAngleEdit)})
        w->setVisible(!rectangular);
    for (QWidget *w : {static_cast<QWidget *>(lblX), static_cast<QWidget *>(FBreakXEdit),
                       static_cast<QWidget *>(lblY), static_cast<QWidget *>(FBreakYEdit)})
        w->setVisible(rectangular);
}

void TBreakForm::btnSolveClick()
{
    TBurstInput in;
    in.Name = FBreakNameEdit->text();
    in.Target = DialogParts::ChosenPoint(FBreakTarget, FLookup);
    in.KNP = DialogParts::ChosenPoint(FBreakKNP, FLookup);
    in.OP = DialogParts::ChosenPoint(FBreakOP, FLookup);
    NumberField::Reader num;
    in.Height = num.plain(FBreakHeightEdit, QStringLiteral("Высота разрыва"), 0.0);
    in.MainDir = num.mils(FBreakONEdit, QStringLiteral("Основное направление"));
    // Read from the same checked state that FBreakSwitchChange uses, so the fields read below are
    // the visible ones.
    in.Mode = FBreakSwitch->isChecked() ? bmRectangular : bmPolar;
    // only the fields of the chosen way of entry are visible and used
    if (in.Mode == bmPolar) {
        in.Dist = num.plain(FBreakDistEdit, QStringLiteral("Дальность до разрыва"));
        in.Angle = num.mils(FBreakAngleEdit, QStringLiteral("Угол до разрыва"));
    } else {
        in.X = num.plain(FBreakXEdit, QStringLiteral("X разрыва"));
        in.Y = num.plain(FBreakYEdit, QStringLiteral("Y разрыва"));
    }
    // Every field is read before the check; on failure nothing is calculated and the memo is left
    // unchanged.
    if (!num.ok())
        return;
    // The time comes from Clock when it is set, otherwise from the current local time.
    in.Time = Clock ? Clock() : QTime::currentTime();

    const TBurstResult r = CalculateBurst(in);
    if (!r.Ok) {
        // stop messages accumulate, so repeated attempts stay visible
        FBreakMemo->appendPlainText(r.Error);
        return;
    }
    // The row goes to the handler before the memo is rewritten; without a handler the memo still
    // shows the result.
    if (OnResult)
        OnResult(r.Row);
    // setPlainText replaces the whole memo, dropping earlier stop messages that appendPlainText
    // had collected.
    FBreakMemo->setPlainText(BurstMemoLines(r).join(QLatin1Char('\n')));
    // what was typed went into the result: closing now asks nothing
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->setModified(false);
}

