#include "lib/pool/encode_pool.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <mutex>

namespace vga {

namespace {

// Each frame's compressor state (some 300 KiB) is freed at the top of its
// thread's heap, and glibc would give it back to the system at once and map
// it again for the next frame; every unmap stops all the process's threads
// to flush their address caches, which on a virtual machine cost more than
// the compression.  A threshold above what the threads hold keeps it.
void keep_freed_heap_tops() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_TRIM_THRESHOLD, 16 << 20); });
}

}  // namespace

// The threads start with every signal blocked, so that the signals meant
// for the recording (and the command it forwards them to) reach the main
// thread alone, and a write past a size limit fails instead of killing.
EncodePool::EncodePool(unsigned workers) {
    if (workers == 0) workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    keep_freed_heap_tops();
    sigset_t all, kept;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &kept);
    try {
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &kept, nullptr);
        abandon();
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
}

EncodePool::~EncodePool() { abandon(); }

void EncodePool::abandon() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    ready_.notify_all();
    for (std::thread& thread : threads_)
        if (thread.joinable()) thread.join();
}

void EncodePool::work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        job();  // a packaged task: what it throws goes to its future
    }
}

}  // namespace vga
