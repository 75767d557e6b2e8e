/*
 * Supplies the process's shared pseudo-random numbers: one Mersenne Twister engine created on
 * first use and drawn from under a mutex.
 */
#include "framework/values/Random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace qv {

namespace {

std::mt19937 &generator()
{
    static std::mt19937 engine = [] {
        std::random_device device;
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        // Seeds from two entropy draws plus the clock tick count split into its low and high 32
        // bits.
        std::seed_seq seed{device(), device(), static_cast<unsigned>(ticks),
                           static_cast<unsigned>(static_cast<unsigned long long>(ticks) >> 32)};
        return std::mt19937(seed);
    }();
    return engine;
}

} // namespace

int Random(int range)
{
    if (range <= 0)
        return 0;
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    return std::uniform_int_distribution<int>(0, range - 1)(generator());
}

} // namespace qv
