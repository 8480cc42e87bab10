#pragma once

#include <QJsonValue>
#include <optional>

namespace hv {

// Answers of the maker's service are read leniently: a member of another kind counts as missing.
inline std::optional<qint64> integerMember(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != double(qint64(d)))
        return std::nullopt;
    return qint64(d);
}

} // namespace hv
