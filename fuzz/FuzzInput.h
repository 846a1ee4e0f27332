#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Half of the inputs as UTF-16 units (every code unit reachable, lone surrogates and U+0000
// included), the other half as UTF-8, chosen by the first byte's lowest bit.
inline QString FuzzText(const uint8_t *data, size_t size)
{
    if (size > 0 && (data[0] & 1)) {
        QString text((size - 1) / 2, Qt::Uninitialized);
        std::memcpy(text.data(), data + 1, size_t(text.size()) * 2);
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}
