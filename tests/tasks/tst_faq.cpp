// The help window: its eighteen topics, the prompt, how a chosen answer is shown (from its
// first line, scrolled to the top), the dividers and the box-drawn sample cards of topic 13.
#include "FAQ.h"
#include "TestSupport.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMenu>
#include <QRegularExpression>
#include <algorithm>
#include <QScrollBar>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>

namespace {
const QString kDivider = QString(63, QChar(0x2550));

bool isBoxLine(const QString &line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() >= 0x2500 && c.unicode() <= 0x257F; });
}

int visibleMenus()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu *>(w) && w->isVisible())
            ++n;
    return n;
}

// Counts the mouse presses and releases that reach a widget.
class TMouseCounter : public QObject
{
public:
    int presses = 0, releases = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

QTextBlock blockWithText(QTextDocument *doc, const QString &text)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        if (b.text() == text)
            return b;
    return {};
}
} // namespace

class TestFaq : public QObject
{
    Q_OBJECT
private slots:
    void opensWithPromptAndNoSelection()
    {
        Tfaqs form;
        QCOMPARE(form.size(), QSize(410, 650));
        QCOMPARE(form.cbb1->currentIndex(), -1);
        QCOMPARE(form.cbb1->count(), 18);
        QCOMPARE(form.mmo1->toPlainText(),
                 QStringLiteral("Выберите вопрос в списке выше, чтобы получить максимально подробный профессиональный ответ."));
    }

    void topics_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<bool>("divider");
        const struct { const char *entry, *first; bool divider; } rows[] = {
            {"1. Кто такой начальник контрольной группы и зачем он нужен?", "🟢 **1. Кто такой начальник контрольной группы и зачем он нужен?**", true},
            {"2. Основные обязанности начальника контрольной группы", "📌 **2. Основные обязанности начальника контрольной группы** (п. 30 Курса)", true},
            {"3. Алгоритм работы начальника контрольной группы (поэтапно)", "🔥 **3. Алгоритм работы начальника контрольной группы (поэтапно)**", true},
            {"4. Требования безопасности на ТУ и роль начальника КГ", "🔴 **4. Требования безопасности на ТУ и роль начальника КГ**", true},
            {"5. Что делает начальник КГ ДО начала ТУ", "🟢 **5. Что делает начальник КГ ДО начала ТУ**", false},
            {"6. Что делает начальник КГ В ХОДЕ ТУ", "🔵 **6. Что делает начальник КГ В ХОДЕ ТУ**", false},
            {"7. Типичные ошибки и нарушения (с подробными примерами)", "⚠️ **7. Типичные ошибки и нарушения (с подробными примерами)**", true},
            {"8. Топогеодезическая привязка (ТГП) — нормы и порядок (Приложение 6)", "🟢 **8. Топогеодезическая привязка (ТГП) — Приложение 6**", false},
            {"9. Порядок выполнения огневой задачи (полный алгоритм стрельбы)", "🔵 **9. Порядок выполнения огневой задачи (полный алгоритм стрельбы)**", false},
            {"10. Нормы отклонений точности огня (Приложение 9)", "🟡 **10. Нормы отклонений точности огня (Приложение 9)**", false},
            {"11. Нормы времени выполнения огневых задач (Приложение 8)", "📊 **11. Нормы времени выполнения огневых задач (Приложение 8)**", false},
            {"12. Нормы расхода снарядов на пристрелку (Приложение 10)", "📌 **12. Нормы расхода снарядов на пристрелку (Приложение 10)**", false},
            {"13. Улучшенные примеры карточек контроля", "📋 **13. Улучшенные примеры карточек контроля**", true},
            {"14. Структура карточки оценки ТУ (Приложение 5)", "📋 **14. Структура карточки оценки ТУ (Приложение 5)**", false},
            {"15. Документы ТУ, контрольных и комплексных занятий — разница и содержание", "📄 **15. Документы ТУ, контрольных и комплексных занятий — разница и содержание**", true},
            {"16. Чем отличается контрольное занятие от тактического учения", "📋 **16. Чем отличается контрольное занятие от тактического учения**", false},
            {"17. Как правильно заполнять карточки контроля (рекомендации)", "📋 **17. Как правильно заполнять карточки контроля (рекомендации)**", false},
            {"18. Полная справка по начальнику контрольной группы", "📌 **18. Полная справка по начальнику контрольной группы**", false},
        };
        int i = 0;
        for (const auto &r : rows) {
            QTest::newRow(qPrintable(QString::number(i + 1))) << i << QString::fromUtf8(r.entry)
                                                             << QString::fromUtf8(r.first) << r.divider;
            ++i;
        }
    }
    // Choosing a topic after reading another one to its end shows the new answer from its
    // first line, caret at the start, nothing selected.
    void topics()
    {
        QFETCH(int, index);
        QFETCH(QString, entry);
        QFETCH(QString, firstLine);
        QFETCH(bool, divider);
        Tfaqs form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.cbb1->itemText(index), entry);

        form.cbb1->setCurrentIndex((index + 1) % 18);   // the previous topic, read to its end
        QScrollBar *bar = form.mmo1->verticalScrollBar();
        bar->setValue(bar->maximum());
        form.mmo1->selectAll();

        form.cbb1->setCurrentIndex(index);
        QApplication::processEvents();
        const QStringList lines = form.mmo1->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), firstLine);
        QCOMPARE(lines.value(1) == kDivider, divider);
        QCOMPARE(form.mmo1->toPlainText().count(kDivider), divider ? 1 : 0);
        QVERIFY2(form.mmo1->toPlainText().size() > 500, "a full answer, not a stub");
        QCOMPARE(form.mmo1->textCursor().position(), 0);
        QVERIFY(!form.mmo1->textCursor().hasSelection());
        QCOMPARE(bar->value(), 0);
        QCOMPARE(form.mmo1->cursorForPosition(QPoint(2, 2)).blockNumber(), 0);

        // the answer itself has CR LF breaks only
        const QString answer = Tfaqs::Answer(index);
        QCOMPARE(answer.count(QStringLiteral("\r\n")), answer.count(QLatin1Char('\n')));
        QCOMPARE(answer.count(QLatin1Char('\r')), answer.count(QLatin1Char('\n')));
        QCOMPARE(answer.split(QStringLiteral("\r\n")), lines);
        if (divider) {
            // the divider stays on one line of the text area
            const QTextBlock b = form.mmo1->document()->findBlockByNumber(1);
            QCOMPARE(b.layout()->lineCount(), 1);
        }
    }

    // Topic 13: two cards whose rows all have the same number of characters, none of them a
    // double-width character, in one font, each row on one line of the area; every column rule
    // of a card stands at the same distance from the left edge in every row, as drawn.
    void sampleCardsLineUp()
    {
        Tfaqs form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cbb1->setCurrentIndex(12);
        QApplication::processEvents();
        QStringList cardLines;
        for (const QString &l : form.mmo1->toPlainText().split(QLatin1Char('\n')))
            if (isBoxLine(l) && l != kDivider)
                cardLines << l;
        QVERIFY2(cardLines.size() >= 10, "two cards");
        QCOMPARE(cardLines.filter(QRegularExpression(QStringLiteral("^┌"))).size(), 2);
        QCOMPARE(cardLines.filter(QRegularExpression(QStringLiteral("^└"))).size(), 2);
        QVERIFY(cardLines.filter(QRegularExpression(QStringLiteral("^│"))).size() >= 6);
        const int width = cardLines.first().size();
        QList<qreal> rules;   // x of each column rule, taken from the card's top row
        for (const QString &l : cardLines) {
            QCOMPARE(l.size(), width);
            QVERIFY(l.back() == QChar(0x2510) || l.back() == QChar(0x2524) || l.back() == QChar(0x2518)
                    || l.back() == QChar(0x2502));
            for (QChar c : l)
                QVERIFY2(!c.isSurrogate() && c.unicode() < 0x3000, "a character that is not one cell wide");
            const QTextBlock b = blockWithText(form.mmo1->document(), l);
            QVERIFY(b.isValid());
            QVERIFY(!b.begin().atEnd());
            const QFont f = b.begin().fragment().charFormat().font();
            for (auto it = b.begin(); !it.atEnd(); ++it)
                QCOMPARE(it.fragment().charFormat().font(), f);
            QCOMPARE(b.layout()->lineCount(), 1);
            const QFontMetricsF fm(f);
            QList<qreal> here;
            for (int i = 0; i < l.size(); ++i)
                if (l.at(i) != QChar(0x2500) && l.at(i) != QChar(0x2550) && isBoxLine(l.mid(i, 1)))
                    here << fm.horizontalAdvance(l.left(i));
            if (l.front() == QChar(0x250C))
                rules = here;
            QCOMPARE(here.size(), rules.size());
            for (int i = 0; i < here.size(); ++i)
                KV_COMPARE_NEAR(here[i], rules[i], 0.5);
            KV_COMPARE_NEAR(fm.horizontalAdvance(l), fm.horizontalAdvance(cardLines.first()), 0.5);
        }
    }

    // The cards and the dividers stay readable on a narrow window: nothing of them is drawn
    // below 11 px; a card wider than the area scrolls sideways to its last column instead.
    void cardsReadableWhenNarrow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("topic");
        for (int w : {360, 380, 410})
            for (int topic : {0, 12}) {
                QTest::addRow("%d wide, topic %d", w, topic + 1) << w << topic;
            }
    }
    void cardsReadableWhenNarrow()
    {
        QFETCH(int, width);
        QFETCH(int, topic);
        Tfaqs form;
        form.resize(width, 640);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cbb1->setCurrentIndex(topic);
        QApplication::processEvents();
        QTextDocument *doc = form.mmo1->document();
        int boxRows = 0;
        qreal widest = 0;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (!isBoxLine(b.text()))
                continue;
            ++boxRows;
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QFont f = it.fragment().charFormat().font();
                QVERIFY2(QFontInfo(f).pixelSize() >= 11, qPrintable(QStringLiteral("%1 px: %2").arg(QFontInfo(f).pixelSize()).arg(b.text())));
            }
            QCOMPARE(b.layout()->lineCount(), 1);
            widest = std::max(widest, b.layout()->lineAt(0).naturalTextWidth());
        }
        QVERIFY(boxRows > 0);
        // what sticks out beyond the area can be scrolled into view
        QScrollBar *h = form.mmo1->horizontalScrollBar();
        const qreal shown = form.mmo1->viewport()->width() - 2 * doc->documentMargin();
        QVERIFY2(h->maximum() + shown + 1 >= widest,
                 qPrintable(QStringLiteral("widest row %1, shown %2, scroll %3").arg(widest).arg(shown).arg(h->maximum())));
    }

    // A finger drawn up the answer scrolls it, and the same across a card that is wider than
    // the area brings its last columns into view; neither opens the copy menu.
    void swipeScrollsTheAnswer_data()
    {
        QTest::addColumn<int>("topic");
        QTest::addColumn<QPoint>("move");
        QTest::newRow("up, topic 3") << 2 << QPoint(0, -250);
        QTest::newRow("sideways, topic 13") << 12 << QPoint(-200, 0);
    }
    void swipeScrollsTheAnswer()
    {
        QFETCH(int, topic);
        QFETCH(QPoint, move);
        Tfaqs form;
        form.resize(360, 640);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cbb1->setCurrentIndex(topic);
        QApplication::processEvents();
        QScrollBar *bar = move.y() ? form.mmo1->verticalScrollBar() : form.mmo1->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QWidget *vp = form.mmo1->viewport();
        QPoint from(vp->width() - 20, vp->height() - 20);
        if (move.x()) {   // on the first card's rows
            form.mmo1->verticalScrollBar()->setValue(0);
            const QTextBlock b = blockWithText(form.mmo1->document(), form.mmo1->toPlainText().split(QLatin1Char('\n')).filter(QStringLiteral("1001")).value(0));
            QVERIFY(b.isValid());
            from.setY(int(form.mmo1->document()->documentLayout()->blockBoundingRect(b).center().y()));
        }
        TestSupport::swipe(vp, from, from + move);
        QTRY_VERIFY(bar->value() > 0);
        QCOMPARE(visibleMenus(), 0);
    }

    // A long press on the answer offers the copy menu; a short tap does not.
    void longTapOpensCopyMenu()
    {
        Tfaqs form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.cbb1->setCurrentIndex(0);
        QWidget *vp = form.mmo1->viewport();
        auto *longTap = form.findChild<QTimer *>(QStringLiteral("LongTapTimer"), Qt::FindDirectChildrenOnly);
        QVERIFY(longTap);
        TMouseCounter seen;
        vp->installEventFilter(&seen);
        const QPoint at(60, 60);
        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at, 50);
        // the scroller holds the press back and hands the whole tap on once it is over
        QTRY_COMPARE(seen.releases, 1);
        QCOMPARE(seen.presses, 1);
        QVERIFY(!longTap->isActive());   // the release stopped the long-tap timer: no menu can follow
        QCOMPARE(visibleMenus(), 0);

        QTest::mousePress(vp, Qt::LeftButton, {}, at);
        QTRY_COMPARE(visibleMenus(), 1);
        QTest::mouseRelease(vp, Qt::LeftButton, {}, at);
    }

    // The question list a finger can open and pick from: the closed list and every row of the
    // open one at least 44 px high, above the answer, no wider than the window.
    void dropDownForAFinger_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("360") << QSize(360, 640);
        QTest::newRow("410") << QSize(410, 650);
    }
    void dropDownForAFinger()
    {
        QFETCH(QSize, size);
        Tfaqs form;
        form.resize(size);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY2(form.cbb1->height() >= 44, qPrintable(QString::number(form.cbb1->height())));
        const QRect list(form.cbb1->mapTo(&form, QPoint(0, 0)), form.cbb1->size());
        QVERIFY(form.rect().contains(list));
        QVERIFY(list.bottom() < form.mmo1->mapTo(&form, QPoint(0, 0)).y());
        form.cbb1->showPopup();
        QAbstractItemView *view = form.cbb1->view();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->window()->width() <= form.width());
        int rows = 0;
        for (int i = 0; i < form.cbb1->count(); ++i) {
            const QRect r = view->visualRect(form.cbb1->model()->index(i, 0));
            if (!r.intersects(view->viewport()->rect()))
                continue;
            ++rows;
            QVERIFY2(r.height() >= 44, qPrintable(QStringLiteral("%1: %2").arg(i).arg(r.height())));
        }
        QVERIFY(rows >= 3);
        form.cbb1->hidePopup();
    }

    // What the window looks like at 410 × 650 (set KV_SCREENSHOT_DIR to keep the pictures).
    void drawsAtDesignSize()
    {
        Tfaqs form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (int topic : {-1, 12, 2, 6}) {
            form.cbb1->setCurrentIndex(topic);
            QApplication::processEvents();
            const QImage img = form.grab().toImage();
            QCOMPARE(img.size() / img.devicePixelRatio(), QSize(410, 650));
            const QString dir = qEnvironmentVariable("KV_SCREENSHOT_DIR");
            if (!dir.isEmpty())
                img.save(QStringLiteral("%1/faq_topic_%2.png").arg(dir).arg(topic + 1));
        }
        // the list's entries are large enough for a finger
        const QModelIndex first = form.cbb1->model()->index(14, 0);
        QVERIFY(form.cbb1->view()->sizeHintForIndex(first).height() >= 44);
    }
};

KV_TEST_MAIN(TestFaq)
#include "tst_faq.moc"
