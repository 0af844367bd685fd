#pragma once
// The one exception base of the application. A routine that cannot go on throws an EAppError, or
// a subclass naming its layer (EGeodesyError, ECalcError, EMapEngineError), carrying the Russian
// message that the window catching it shows to the user as it stands. what() holds the same text
// in UTF-8 for logs and test output.
#include <QString>
#include <stdexcept>

class EAppError : public std::runtime_error
{
public:
    explicit EAppError(const QString &AMessage)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    const QString &Message() const noexcept { return FMessage; }

private:
    QString FMessage;
};
