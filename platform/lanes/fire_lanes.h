// The fire step many targets at a time, for a vector of N 16-bit lanes;
// each instruction set's file instantiates it under its own target flags.
//
// Target p becomes y[p] = max(0, y[p-1] + S[p] - 8) >> 3, where S[p] is
// the sum of its seven old cells (p, p+1, p+319, p+321, p+639, p+640,
// p+641).  Those cells all lie at or after p, so no S depends on a new
// value: a block's sums are taken as vectors before it is written.  Only
// the chain through y is serial, and the chain forgets where it started
// (the map shrinks a difference eightfold per target), so a vector holds
// the targets t, t+2, ..., t+2N-2 of a block, the next the odd ones, and
// both run together from a guess a few targets back.  Comparing the left
// neighbours the run-in used with the true ones checks every lane at once;
// where one disagrees, the block is run again from the true ones, each
// round making at least one more lane exact, until they agree.  The result
// is exact whatever the guess: it only decides how often rounds repeat.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace fire_lanes {

inline constexpr int kRow = 320;
inline constexpr int kTargets = 204 * kRow + 1;  // -1 up to the last cell of row 203
inline constexpr int kCells = 206 * kRow;        // b[kCells] is the edge cell after them

// Lane i of the result is lane i-k of `v`, the lanes before lane k being
// the last k of `before`.
template <int k, typename Vec, std::size_t... I>
inline Vec shuffle_in(Vec before, Vec v, std::index_sequence<I...>) {
    return __builtin_shufflevector(before, v, (sizeof(Vec) / 2 - k + I)...);
}
template <int k, typename Vec>
inline Vec shuffle_in(Vec before, Vec v) {
    return shuffle_in<k>(before, v, std::make_index_sequence<sizeof(Vec) / 2>());
}

// Isa gives the vector type (N lanes of std::uint16_t) and the operations
// plain vector arithmetic does not compile well everywhere: `less8` (x - 8,
// at least 0), `equal_lanes` (a mask of kMaskBits bits a lane, lane 0
// lowest, set where the lanes are equal), `pair_sum` (low byte plus high
// byte of each lane), and where the generic shuffle is slow, `shift_in<k>`
// (as shuffle_in).
template <typename Isa>
struct Lanes {
    using Vec = typename Isa::Vec;
    static constexpr int N = sizeof(Vec) / 2;

    template <int k>
    static Vec shift_in(Vec before, Vec v) {
        if constexpr (requires { Isa::template shift_in<k>(before, v); }) {
            return Isa::template shift_in<k>(before, v);
        } else {
            return shuffle_in<k>(before, v);
        }
    }
    static constexpr int kBlock = 2 * N;  // targets a block holds

    // Isa::equal_lanes sets kMaskBits bits for each lane where a and b agree.
    using Mask = std::uint64_t;
    static constexpr Mask kAll = (Mask{1} << (N * Isa::kMaskBits)) - 1;
    static constexpr Mask kAllButLast = kAll >> Isa::kMaskBits;

    static Vec load(const void* at) {
        Vec v;
        std::memcpy(&v, at, sizeof v);
        return v;
    }

    static Vec splat(std::uint16_t x) { return Vec{} + x; }

    // A guess at a target's value from a sum near it: near the chain's
    // fixed point, where y = (y + S - 8) / 8.
    static Vec guess(Vec s) { return s >> 3; }

    // One target of the chain in every lane.
    static Vec advance(Vec y, Vec s) { return Isa::less8(y + s) >> 3; }

    // S for the N even targets a, a+2, ... and the N odd ones a+1, a+3, ...:
    // each 16-bit load holds the cell at an even distance (low byte) and the
    // one after it (high byte).  Both sums take the cells below from the same
    // loads.
    struct Sums {
        Vec even, odd;
    };
    static Sums sums(const std::uint8_t* a) {
        const Vec below = Isa::pair_sum(load(a + 640));
        const Vec middle = load(a + 320);
        return {Isa::pair_sum(load(a)) + (load(a + 318) >> 8) + (middle >> 8) +
                    (load(a + 638) >> 8) + below,
                Isa::pair_sum(load(a + 1)) + (middle & 0xff) + (load(a + 322) & 0xff) + below +
                    (load(a + 642) & 0xff)};
    }

    // Each lane's run-in: the chain through the target before its even one
    // (from a guess by that target's sum), the even one and the odd one.  Lane
    // i-1's run-in ends at the left neighbour of lane i's even target, so
    // the run-ins shifted one lane on are the guessed left neighbours.
    static Vec run_in(Vec po, Vec e, Vec o) {
        const Vec before = shift_in<1>(po, o);
        return advance(advance(advance(guess(before), before), e), o);
    }

    // The targets first to last-1 of the buffer `b`, whole blocks; `left`
    // is y[first-1].  Returns y[last-1].
    static std::uint16_t step(std::uint8_t* b, int first, int last, std::uint16_t left) {
        Vec truth = splat(left);  // its last lane is the target before the block
        Vec po{}, prun{};  // the block before's odd sums and run-ins (none: they only seed guesses)
        Mask last_agreed = 0;  // the block before's last lane, where its run-in was right
        for (int t = first; t < last; t += kBlock) {
            const auto [e, o] = sums(b + t);
            const Vec run = run_in(po, e, o);
            // The left neighbours of the even targets, as the run-ins have them.
            Vec left = shift_in<1>(prun, run);
            Vec ye = advance(left, e), yo = advance(ye, o);
            // Lane i's left neighbour was right where lane i-1's run-in
            // ends on its odd target, and lane 0's where the block before's
            // last lane did: no shuffle unless a lane is wrong.
            Mask agree = Isa::equal_lanes(run, yo);
            if (((agree & kAllButLast) | last_agreed) != kAll) {
                for (Vec true_left = shift_in<1>(truth, yo);
                     Isa::equal_lanes(true_left, left) != kAll;
                     true_left = shift_in<1>(truth, yo)) {
                    left = true_left;
                    ye = advance(left, e);
                    yo = advance(ye, o);
                }
                agree = Isa::equal_lanes(run, yo);
            }
            last_agreed = agree & ~kAllButLast;
            const Vec bytes = ye | yo << 8;
            std::memcpy(b + t, &bytes, sizeof bytes);
            truth = yo;
            po = o;
            prun = run;
        }
        return truth[N - 1];
    }
};

// Targets from to to-1 one at a time, y being y[from-1]; returns y[to-1].
inline int plain_targets(std::uint8_t* b, int from, int to, int y) {
    for (int p = from; p < to; ++p) {
        const int x = y + b[p] + b[p + 1] + b[p + 319] + b[p + 321] + b[p + 639] + b[p + 640] +
                      b[p + 641] - 8;
        y = x < 0 ? 0 : x >> 3;
        b[p] = static_cast<std::uint8_t>(y);
    }
    return y;
}

// The whole step over FireBuf-like `b`: target -1, the few before the
// first whose block stores are aligned to the vector, the vector targets
// (the block ending at `last` reads up to b[last + 641]), then the rest.
template <typename Isa>
inline void fire_step(std::uint8_t* b) {
    using L = Lanes<Isa>;
    int y = b[-2] + b[-1] + b[0] + b[318] + b[320] + b[638] + b[639] + b[640] - 8;
    y = y < 0 ? 0 : y >> 3;
    b[-1] = static_cast<std::uint8_t>(y);
    const int first =
        static_cast<int>(-reinterpret_cast<std::uintptr_t>(b) % sizeof(typename L::Vec));
    const int last = first + (kCells - 641 - first) / L::kBlock * L::kBlock;
    y = plain_targets(b, 0, first, y);
    y = L::step(b, first, last, static_cast<std::uint16_t>(y));
    plain_targets(b, last, kTargets - 1, y);
}

}  // namespace fire_lanes
