// The generator of the shuffle pick: seeded from the clock at its first use unless seeded before.
#include "playlist/random_draw.h"

#include <chrono>
#include <optional>
#include <random>

#include "playlist/playlist.h"

namespace orlina {

namespace {

std::optional<std::mt19937_64> generator;
RandomDraw replacement;

std::mt19937_64& engine() {
    if (!generator) {
        auto now = std::chrono::system_clock::now().time_since_epoch();
        generator.emplace(static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    }
    return *generator;
}

}  // namespace

void seedRandomPick(uint64_t seed) { generator.emplace(seed); }

void setRandomDraw(RandomDraw draw) { replacement = std::move(draw); }

int64_t randomUpTo(int64_t max) {
    if (max <= 0) return 0;
    if (replacement) return replacement(max);
    return std::uniform_int_distribution<int64_t>(0, max)(engine());
}

}  // namespace orlina
