#pragma once
// The error the map engine raises when it cannot go on: a Russian message for the user.
#include "AppError.h"

class EMapEngineError : public EAppError
{
public:
    using EAppError::EAppError;
};
