/*
 * Allocates plane storage: blocks of at least 64 KiB are private anonymous mappings, smaller ones
 * come from calloc, so both start zero. Copies allocate for overwrite and then copy bytes; moves
 * hand the block over and leave the source empty. release picks munmap or free by mapped_.
 */
#include "imaging/plane_storage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace taviron {

namespace {
// Below this size a mapping would waste most of its page; calloc serves such blocks.
constexpr size_t MapThreshold = size_t(64) << 10;

#ifdef TAVIRON_POISON_PLANES
int readPoisonByte() {
    const char* v = std::getenv("TAVIRON_POISON_PLANES");
    if (!v || !*v) return -1;
    char* end = nullptr;
    // Base 16, accepted only when the whole string parses to 0..255, e.g. "1g" gives -1 (no
    // poison).
    const long b = std::strtol(v, &end, 16);
    return (*end == 0 && b >= 0 && b <= 255) ? int(b) : -1;
}
#endif
} // namespace

int planePoisonByte() {
#ifdef TAVIRON_POISON_PLANES
    // Static, so the variable is read once and every block of the process gets the same fill.
    static const int b = readPoisonByte();
    return b;
#else
    return -1;
#endif
}

PlaneStorage::PlaneStorage(size_t bytes, Init init) {
    if (bytes == 0) return;
    // A 1280 x 1024 plane (stride 3840, 3,932,160 bytes) is mapped.
    if (bytes >= MapThreshold) {
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<uint8_t*>(p);
        mapped_ = true;
    } else {
        data_ = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (!data_) throw std::bad_alloc();
    }
    size_ = bytes;
    if (init == ForOverwrite) {
        if (const int b = planePoisonByte(); b >= 0) std::memset(data_, b, size_);
    }
}

PlaneStorage::PlaneStorage(const PlaneStorage& o) : PlaneStorage(o.size_, ForOverwrite) {
    if (size_) std::memcpy(data_, o.data_, size_);
}

PlaneStorage& PlaneStorage::operator=(const PlaneStorage& o) {
    if (this == &o) return *this;
    // Only a size change replaces the block; the move assignment frees the old one first.
    if (size_ != o.size_) *this = PlaneStorage(o.size_, ForOverwrite);
    if (size_) std::memcpy(data_, o.data_, size_);
    return *this;
}

PlaneStorage& PlaneStorage::operator=(PlaneStorage&& o) noexcept {
    // Without this check, release would free the block it is about to keep.
    if (this == &o) return *this;
    release();
    data_ = o.data_;
    size_ = o.size_;
    mapped_ = o.mapped_;
    o.data_ = nullptr;
    o.size_ = 0;
    o.mapped_ = false;
    return *this;
}

void PlaneStorage::fill(uint8_t v) {
    if (size_) std::memset(data_, v, size_);
}

bool PlaneStorage::operator==(const PlaneStorage& o) const {
    return size_ == o.size_ && (size_ == 0 || std::memcmp(data_, o.data_, size_) == 0);
}

void PlaneStorage::release() {
    if (!data_) return;
    if (mapped_)
        munmap(data_, size_);
    else
        std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

} // namespace taviron
