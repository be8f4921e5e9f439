// The profile decoder on arbitrary bytes: it must never crash, hang or leak, and whatever it accepts must
// survive being written and read again unchanged.

#include "model/ProfileStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A copy, not a view: the decoder may read the bytes as it likes without touching the fuzzer's buffer.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    auto first = quillamore::ProfileStore::decode(bytes);
    const auto* profiles = std::get_if<quillamore::Profiles>(&first);
    if (!profiles)
        return 0;

    const QByteArray encoded = quillamore::ProfileStore::encode(*profiles);
    auto second = quillamore::ProfileStore::decode(encoded);
    const auto* again = std::get_if<quillamore::Profiles>(&second);
    if (!again || *again != *profiles)
        std::abort();
    // Writing is deterministic: the same map always gives the same bytes.
    if (quillamore::ProfileStore::encode(*again) != encoded)
        std::abort();
    return 0;
}
