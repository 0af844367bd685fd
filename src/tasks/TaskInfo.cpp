#include "TaskInfo.h"

QString DefaultTaskInfo()
{
    return QStringLiteral("Подробное описание задачи будет добавлено в следующих версиях.");
}

QString GetTaskInfo(const QString &taskId)
{
    Q_UNUSED(taskId);
    return DefaultTaskInfo();
}
