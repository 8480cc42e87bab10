#pragma once

#include "base/Errors.h"

namespace hv {

// The release manager's error: its message is the user-facing Chinese text, and callers sort
// failures by words in it, so the wording is behaviour.
class UploadError : public HvError
{
public:
    explicit UploadError(QString message) : HvError(std::move(message)) {}
};

} // namespace hv
