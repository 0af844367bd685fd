#pragma once
#include <QString>

// Reference text of a task id (CR LF line breaks); the default text for ids without one.
QString GetTaskInfo(const QString &taskId);
QString DefaultTaskInfo();
// An embedded UTF-8 text (":/…") with its line breaks turned into CR LF; empty when missing.
QString LoadCrLfText(const QString &resourcePath);
