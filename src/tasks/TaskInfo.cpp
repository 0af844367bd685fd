#include "TaskInfo.h"
#include "TaskCatalogue.h"

#include <QFile>

// The texts live in UTF-8 files embedded as ":/taskinfo/<name>.txt"; the catalogue names the file
// of each task (ids with Cyrillic letters get Latin file names). Whatever line breaks the files
// were checked out with, the text handed out has CR LF breaks and no trailing blank lines.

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
    const TTaskEntry *task = FindTask(taskId);
    if (!task || task->text.isEmpty())
        return DefaultTaskInfo();
    const QString text = LoadCrLfText(QStringLiteral(":/taskinfo/%1.txt").arg(task->text));
    return text.isEmpty() ? DefaultTaskInfo() : text;
}
