// Storage for a bitmap's pixels that starts out zero without a pass over it: the blocks come from
// calloc, which takes large ones straight from fresh, zeroed pages. On Linux a large block is
// also offered to the kernel for huge pages, which spares a new image most of its page faults.
// Bytes, not elements: nothing is constructed or destroyed one by one.
#pragma once

#include <cstddef>
#include <cstdint>

class PixelBytes {
public:
    PixelBytes() = default;
    PixelBytes(const PixelBytes& other);
    PixelBytes& operator=(const PixelBytes& other);
    PixelBytes(PixelBytes&& other) noexcept;
    PixelBytes& operator=(PixelBytes&& other) noexcept;
    ~PixelBytes();

    // Exactly `count` bytes, all zero: a block large enough is kept and cleared, else a new one
    // is taken. False when it cannot be had; the storage is then empty.
    bool assignZeros(std::size_t count);
    void swap(PixelBytes& other) noexcept;

    std::uint8_t* data() { return block_; }
    const std::uint8_t* data() const { return block_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return block_[i]; }
    const std::uint8_t& operator[](std::size_t i) const { return block_[i]; }
    const std::uint8_t* begin() const { return block_; }
    const std::uint8_t* end() const { return block_ + size_; }

private:
    std::uint8_t* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
