#pragma once
#include <QString>

// Reference text of a task id (CR LF line breaks); the default text for ids without one.
QString GetTaskInfo(const QString &taskId);
QString DefaultTaskInfo();
