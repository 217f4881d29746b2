// SHA-1 for name-based UUIDs, never for anything that needs a secure hash.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvale::detail {

// SHA-1, only for name-based UUIDs (which the UUID standard defines over
// it); never for anything that needs a secure hash.
class Sha1 {
public:
    Sha1();
    void update(const std::uint8_t* data, std::size_t size);
    std::array<std::uint8_t, 20> finish();

private:
    void processBlock(const std::uint8_t* block);

    std::array<std::uint32_t, 5> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace quorvale::detail
