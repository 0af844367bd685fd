#include "TaskInfo.h"

#include <QFile>
#include <QHash>

// The texts live in UTF-8 files embedded as ":/taskinfo/<name>.txt" (ids with Cyrillic letters
// get Latin file names). Whatever line breaks the files were checked out with, the text handed
// out has CR LF breaks and no trailing blank lines.

namespace {

const QHash<QString, QString> &textNames()
{
    static const QHash<QString, QString> names = {
        // calculation and service tasks
        {QStringLiteral("CoordTransform"), QStringLiteral("CoordTransform")},
        {QStringLiteral("ZoneConvert"), QStringLiteral("ZoneConvert")},
        {QStringLiteral("Orvek_Stub"), QStringLiteral("Orvek_Stub")},
        {QStringLiteral("1R_Range"), QStringLiteral("1R_Range")},
        {QStringLiteral("1R_Conj"), QStringLiteral("1R_Conj")},
        {QStringLiteral("1R_Stop"), QStringLiteral("1R_Stop")},
        {QStringLiteral("2Р_3"), QStringLiteral("2R_Trench")},
        {QStringLiteral("2Р_4"), QStringLiteral("2R_Trench")},
        {QStringLiteral("2Р_5"), QStringLiteral("2R_Trench")},
        {QStringLiteral("2TG_Oriented"), QStringLiteral("2TG_Oriented")},
        {QStringLiteral("2TG_Oriented_OP"), QStringLiteral("2TG_Oriented_OP")},
        {QStringLiteral("2TG_Angles"), QStringLiteral("2TG_Angles")},
        {QStringLiteral("2TG_Angles_OP"), QStringLiteral("2TG_Angles_OP")},
        {QStringLiteral("2TG_AngleDist"), QStringLiteral("2TG_AngleDist")},
        {QStringLiteral("2TG_AngleDist_OP"), QStringLiteral("2TG_AngleDist_OP")},
        {QStringLiteral("2TG_Traverse"), QStringLiteral("2TG_Traverse")},
        {QStringLiteral("2TG_Traverse_OP"), QStringLiteral("2TG_Traverse_OP")},
        {QStringLiteral("2TG_Polar"), QStringLiteral("2TG_Polar")},
        {QStringLiteral("2TG_Polar_OP"), QStringLiteral("2TG_Polar_OP")},
        {QStringLiteral("2TG_ShortBase"), QStringLiteral("2TG_ShortBase")},
        {QStringLiteral("2TG_ShortBase_OP"), QStringLiteral("2TG_ShortBase_OP")},
        {QStringLiteral("1БП"), QStringLiteral("1BP")},
        {QStringLiteral("2БП_ДАК"), QStringLiteral("2BP_DAK")},
        {QStringLiteral("2БП_СН"), QStringLiteral("2BP_SN")},
        {QStringLiteral("3БП_ДАК"), QStringLiteral("3BP_DAK")},
        {QStringLiteral("3БП_СН"), QStringLiteral("3BP_SN")},
        {QStringLiteral("2МП"), QStringLiteral("2MP")},
        // information tasks
        {QStringLiteral("3Р"), QStringLiteral("3R")},
        {QStringLiteral("4Р"), QStringLiteral("4R")},
        {QStringLiteral("1ТГ"), QStringLiteral("1TG")},
        {QStringLiteral("3ТГ"), QStringLiteral("3TG")},
        {QStringLiteral("1МП"), QStringLiteral("1MP")},
        {QStringLiteral("4МП"), QStringLiteral("4MP")},
        {QStringLiteral("5МП"), QStringLiteral("5MP")},
        {QStringLiteral("1ОУ"), QStringLiteral("1OU")},
        {QStringLiteral("2ОУ"), QStringLiteral("2OU")},
        {QStringLiteral("3ОУ"), QStringLiteral("3OU")},
        {QStringLiteral("OS"), QStringLiteral("OS")},
        // fire tasks
        {QStringLiteral("1"), QStringLiteral("fire_1")},
        {QStringLiteral("1м"), QStringLiteral("fire_1m")},
        {QStringLiteral("1Пт"), QStringLiteral("fire_1Pt")},
        {QStringLiteral("1Пб"), QStringLiteral("fire_1Pb")},
        {QStringLiteral("2"), QStringLiteral("fire_2")},
        {QStringLiteral("2Пт"), QStringLiteral("fire_2Pt")},
        {QStringLiteral("2Пб"), QStringLiteral("fire_2Pb")},
        {QStringLiteral("3"), QStringLiteral("fire_3")},
        {QStringLiteral("3Вт"), QStringLiteral("fire_3Vt")},
        {QStringLiteral("4"), QStringLiteral("fire_4")},
        {QStringLiteral("5"), QStringLiteral("fire_5")},
        {QStringLiteral("5Вт"), QStringLiteral("fire_5Vt")},
        {QStringLiteral("6"), QStringLiteral("fire_6")},
    };
    return names;
}

} // namespace

// Text of an embedded UTF-8 resource with CR LF line breaks; empty when it is missing.
QString LoadCrLfText(const QString &resourcePath)
{
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.remove(QLatin1Char('\r'));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

QString DefaultTaskInfo()
{
    return QStringLiteral("Подробное описание задачи будет добавлено в следующих версиях.");
}

QString GetTaskInfo(const QString &taskId)
{
    const auto it = textNames().constFind(taskId);
    if (it == textNames().constEnd())
        return DefaultTaskInfo();
    const QString text = LoadCrLfText(QStringLiteral(":/taskinfo/%1.txt").arg(it.value()));
    return text.isEmpty() ? DefaultTaskInfo() : text;
}
