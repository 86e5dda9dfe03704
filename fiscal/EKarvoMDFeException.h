#pragma once

#include "mdfe/xml/EKarvoDFeException.h"

// Error raised by the manifest component with the message shown to the user.
class EKarvoMDFeException : public EKarvoDFeException
{
public:
    using EKarvoDFeException::EKarvoDFeException;
};
