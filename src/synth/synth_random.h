#pragma once
// Random numbers of the image generator. The same seed gives the same numbers on every platform
// and library, so an image is fully described by its parameters and its seed: the generators are
// written out here instead of taken from <random>, whose distributions differ between libraries.

#include <cmath>
#include <cstdint>

namespace taviron::synth {

// SplitMix64: seeds the other generators and derives independent streams from one seed.
inline uint64_t splitMix64(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Stream seed for one purpose (tag) and index, so that adding noise never moves the dust.
inline uint64_t streamSeed(uint64_t seed, uint64_t tag, uint64_t index = 0) {
    uint64_t s = seed ^ (tag * 0xD1B54A32D192ED03ull);
    splitMix64(s);
    s ^= index * 0x8CB92BA72F3D8DD7ull;
    return splitMix64(s);
}

// Hash of a lattice point to a number in [-1, 1): the value noise of the substrate texture.
inline double latticeHash(int64_t ix, int64_t iy, uint64_t seed) {
    uint64_t s =
        seed ^ (uint64_t(ix) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(iy) * 0xC2B2AE3D27D4EB4Full);
    const uint64_t h = splitMix64(s);
    return double(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

// xoshiro256**: the generator of each stream.
class Rng {
public:
    explicit Rng(uint64_t seed) {
        for (auto& w : s_)
            w = splitMix64(seed);
    }

    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }

    // Uniform in [0, 1) with 53 bits.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    // Uniform integer in [0, n) (n > 0); the bias of the modulo is below 2^-40 for small n.
    uint32_t below(uint32_t n) { return uint32_t((next() >> 24) % n); }

    // Standard normal by the Box-Muller transform; the second value is kept for the next call.
    double normal() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        double u1 = uniform();
        while (u1 <= 0.0)
            u1 = uniform();
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double a = 6.283185307179586 * u2;
        spare_ = r * std::sin(a);
        haveSpare_ = true;
        return r * std::cos(a);
    }

    // Approximately normal (the scaled sum of four uniform 16-bit numbers, limited to ±3.5):
    // one generator step per value, fast enough for the noise of every pixel of every frame.
    double fastNormal() {
        const uint64_t r = next();
        const double s = double(r & 0xFFFF) + double((r >> 16) & 0xFFFF) +
                         double((r >> 32) & 0xFFFF) + double(r >> 48);
        // Mean 2 · 65535, variance 4 · (65536² − 1) / 12.
        return (s - 131070.0) * (1.7320508075688772 / 65536.0);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4]{};
    double spare_ = 0;
    bool haveSpare_ = false;
};

} // namespace taviron::synth
