#pragma once

#include <QString>

#include <optional>

namespace quillamore {

// Opening the program at sign-in.
class LoginItem {
public:
    enum class Status { notRegistered, enabled, requiresApproval, notFound };

    virtual ~LoginItem() = default;
    virtual Status status() = 0;
    // Each answers nothing on success, else the reason it failed.
    virtual std::optional<QString> registerItem() = 0;
    virtual std::optional<QString> unregisterItem() = 0;
};

} // namespace quillamore
