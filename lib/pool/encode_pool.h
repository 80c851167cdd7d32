// Frames are independent once taken from the adapter, so a recorder can
// encode them on a few threads while the show goes on.  Jobs run in no
// particular order; each hands back a future, which a sink keeps in
// submission order (InOrder below) to write results as a sequential file
// format needs them and to bound how many frames are in flight.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vga {

class EncodePool {
  public:
    // `workers` threads; 0 picks from the processors there are (at most 8).
    explicit EncodePool(unsigned workers = 0);
    ~EncodePool();  // abandon()s
    // Drops the jobs not yet started (their futures say broken_promise) and
    // waits for the running ones; a job submitted later is dropped too.  An
    // owner calls it before the members its jobs use go.
    void abandon();
    EncodePool(const EncodePool&) = delete;
    EncodePool& operator=(const EncodePool&) = delete;

    unsigned workers() const { return static_cast<unsigned>(threads_.size()); }

    template <typename F>
    auto submit(F job) -> std::future<decltype(job())> {
        auto task = std::make_shared<std::packaged_task<decltype(job())()>>(std::move(job));
        auto result = task->get_future();
        {
            const std::lock_guard lock(mutex_);
            if (!stopping_) queue_.emplace_back([task] { (*task)(); });
        }
        ready_.notify_one();
        return result;
    }

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// `make()`, whose result (or exception) is also handed to `shared`, for
// jobs submitted later that reuse it instead of computing it again.
template <typename T, typename F>
T share_result(std::promise<T>& shared, F make) {
    std::optional<T> value;
    try {
        value.emplace(make());
    } catch (...) {
        shared.set_exception(std::current_exception());
        throw;
    }
    shared.set_value(*value);
    return std::move(*value);
}

// Results of pool jobs taken in the order they were submitted: at most
// `limit` wait, so a slow encoder holds up the show instead of filling
// memory.  `take(result)` is called with each result in order (void jobs:
// with none); an exception a job threw comes out of push() or drain().
template <typename T>
class InOrder {
  public:
    InOrder(EncodePool& pool, std::size_t limit) : pool_(pool), limit_(limit) {}

    template <typename F, typename Take>
    void push(F job, Take take) {
        while (pending_.size() >= limit_) pop(take);
        pending_.push_back(pool_.submit(std::move(job)));
    }

    template <typename Take>
    void drain(Take take) {
        while (!pending_.empty()) pop(take);
    }

  private:
    template <typename Take>
    void pop(Take& take) {
        std::future<T> front = std::move(pending_.front());
        pending_.pop_front();
        if constexpr (std::is_void_v<T>) {
            front.get();
            take();
        } else {
            take(front.get());
        }
    }

    EncodePool& pool_;
    std::size_t limit_;
    std::deque<std::future<T>> pending_;
};

}  // namespace vga
