#pragma once
// Pixel storage of the planes. Large blocks are mapped from the kernel, which hands out zero pages
// on first touch: a plane costs no time and no memory until it is written or read, so a process
// that uses three of its dozens of planes pays for three. Small blocks come from calloc.
//
// A block is either zeroed (its content is 0) or for overwrite (its content means nothing; the
// owner writes before it reads). In a build with TAVIRON_POISON_PLANES a block for overwrite is
// filled with the byte named by the environment variable TAVIRON_POISON_PLANES (two hex digits),
// so that a procedure reading storage it did not write gives a different result under two fills;
// without the variable, and always in other builds, it is zero like any mapped page.

#include <cstddef>
#include <cstdint>

namespace taviron {

class PlaneStorage {
public:
    enum Init { Zeroed, ForOverwrite };

    PlaneStorage() = default;
    PlaneStorage(size_t bytes, Init init);
    ~PlaneStorage() { release(); }

    PlaneStorage(const PlaneStorage& o);
    PlaneStorage& operator=(const PlaneStorage& o);
    // A moved-from storage is empty.
    PlaneStorage(PlaneStorage&& o) noexcept : data_(o.data_), size_(o.size_), mapped_(o.mapped_) {
        o.data_ = nullptr;
        o.size_ = 0;
        o.mapped_ = false;
    }
    PlaneStorage& operator=(PlaneStorage&& o) noexcept;

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

    // Sets every byte to v.
    void fill(uint8_t v);

    bool operator==(const PlaneStorage& o) const;

private:
    void release();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

// The fill of new storage for overwrite in this process: -1 for none (zero pages).
int planePoisonByte();

} // namespace taviron
