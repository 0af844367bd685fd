/*
 * Builds the general tab of the settings window, a bold title above two buttons for contacting
 * support, and handles those buttons. Both handlers open a link through the OpenUrl callback and
 * treat an unset callback as a failure. On failure the support button falls back to showing the
 * mail address, while the Telegram button shows an error through OpenLink.
 */
#include "seting.h"
#include "seting_tabs.h"
#include "AppInfo.h"
#include "ButtonRow.h"
#include "Dialogs.h"
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using SetingTabs::Caption;

// ---- general tab --------------------------------------------------------------------------------

void Tsettings::CreateGeneralTab()
{
    // The layout is installed on the tab widget all, so every widget added to it below is placed
    // inside that tab.
    auto *col = new QVBoxLayout(all);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(10);
    lblTitle = Caption(QStringLiteral("Общие настройки и информация"), all, true);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPointSize(16);
    f.setBold(true);
    lblTitle->setFont(f);
    col->addWidget(lblTitle);
    auto *row = new TButtonRow(all, QMargins(0, 4, 0, 0));
    btnSupport = row->addButton(QStringLiteral("Написать в поддержку"), 1);
    btnSupport->setObjectName(QStringLiteral("btnSupport"));
    btnTelegram = row->addButton(QStringLiteral("Открыть Telegram"), 1);
    btnTelegram->setObjectName(QStringLiteral("btnTelegram"));
    col->addWidget(row);
    // The stretch keeps the title and buttons at the top instead of spreading them over the tab's
    // height.
    col->addStretch(1);
    connect(btnSupport, &QPushButton::clicked, this, &Tsettings::btnSupportClick);
    connect(btnTelegram, &QPushButton::clicked, this, &Tsettings::btnTelegramClick);
}

QString Tsettings::SupportMailLink()
{
    const QString subject = QStringLiteral("Orvek: Вопрос/предложение");
    const QString body = QStringLiteral("Опишите вашу проблему или предложение:\r\n\r\n");
    // Subject and body are percent-encoded so that the spaces, slash, Cyrillic letters and CR LF
    // form a valid mailto query; the encoded text is ASCII, hence fromLatin1.
    return QStringLiteral("mailto:") + AppInfo::SupportMail() + QStringLiteral("?subject=")
           + QString::fromLatin1(QUrl::toPercentEncoding(subject)) + QStringLiteral("&body=")
           + QString::fromLatin1(QUrl::toPercentEncoding(body));
}

void Tsettings::OpenLink(const QUrl &AUrl)
{
    // An unset OpenUrl counts as a failure, and the error dialog then shows the link in its fully
    // encoded form.
    if (!OpenUrl || !OpenUrl(AUrl))
        Dialogs::error(this, QStringLiteral("Не удалось открыть ссылку: %1").arg(AUrl.toString(QUrl::FullyEncoded)));
}

void Tsettings::btnSupportClick()
{
    // without a mail program the link itself is of no use to anyone: the address is, to copy
    if (!OpenUrl || !OpenUrl(QUrl(SupportMailLink(), QUrl::StrictMode)))
        Dialogs::message(this, QStringLiteral("Не удалось открыть почтовую программу. Напишите в поддержку по адресу:\r\n")
                                   + AppInfo::SupportMail());
}

void Tsettings::btnTelegramClick()
{
    // StrictMode makes a malformed address give an invalid QUrl instead of a silently corrected
    // one.
    OpenLink(QUrl(AppInfo::SupportTelegram(), QUrl::StrictMode));
}
