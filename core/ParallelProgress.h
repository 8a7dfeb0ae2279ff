#pragma once
// The cancel contract of every whole-volume operation under a progress
// dialogue, written once over Parallel::steps: before step k the dialogue is
// set to position(k) and the cancel flag is read; a cancel stops the loop at
// step k (the steps before k run, k and later do not), as in a serial loop
// cancelled at step k, whatever the thread count. Progress stays out of
// Parallel.h: the parallel layer knows no dialogue.
#include "Feedback.h"
#include "Parallel.h"

#include <cstdint>
#include <utility>

namespace ParallelProgress {

// work(k) for the steps k = 0 .. count - 1 on the workers, in batches, and
// done(k) on the calling thread for each step in order once its batch ran
// (see Parallel::steps). Returns the number of steps that ran.
template <class Position, class Work, class Done>
std::int64_t steps(Progress& progress, std::int64_t count, Position&& position, Work&& work, Done&& done)
{
    return Parallel::steps(
        count,
        [&](std::int64_t k) {
            progress.setValue(position(k));
            return !progress.wasCanceled();
        },
        std::forward<Work>(work), std::forward<Done>(done));
}

// The same without a done step.
template <class Position, class Work>
std::int64_t steps(Progress& progress, std::int64_t count, Position&& position, Work&& work)
{
    return steps(progress, count, std::forward<Position>(position), std::forward<Work>(work), [](std::int64_t) {});
}

// A pass that must run to its end once begun: the dialogue moves, the cancel
// flag is not read.
template <class Position, class Work>
std::int64_t stepsToEnd(Progress& progress, std::int64_t count, Position&& position, Work&& work)
{
    return Parallel::steps(
        count,
        [&](std::int64_t k) {
            progress.setValue(position(k));
            return true;
        },
        std::forward<Work>(work), [](std::int64_t) {});
}

} // namespace ParallelProgress
