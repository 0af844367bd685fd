#pragma once
// The error the map engine raises when it cannot go on: a Russian message for the user.
#include <QString>
#include <stdexcept>

class EMapEngineError : public std::runtime_error
{
public:
    explicit EMapEngineError(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    QString Message() const { return FMessage; }

private:
    QString FMessage;
};
