// The threads of a host's parallel requests, kept from one request to the
// next as a real host keeps its thread pool: starting and joining eight
// threads for every request took about 0.3 ms, a fifth of the time of 24
// fast 1080p frames on eight threads.
#include "internal.h"

#include <condition_variable>
#include <cstdint>
#include <thread>
#include <vector>

namespace standin::detail {

class PooledWorkers {
public:
    ~PooledWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }

    // The caller holds the host's workersMutex, so one request runs at a time.
    void run(int count, const std::function<void()> &job) {
        while (int(threads_.size()) < count)
            threads_.emplace_back([this, index = int(threads_.size())] { serve(index); });
        std::unique_lock lock(mutex_);
        job_ = &job;
        wanted_ = count;
        running_ = count;
        round_++;
        wake_.notify_all();
        done_.wait(lock, [&] { return running_ == 0; });
        job_ = nullptr;
    }

private:
    // Worker `index` takes part in every round that wants at least index + 1
    // threads.
    void serve(int index) {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || (round_ != seen && index < wanted_); });
            if (stopping_)
                return;
            seen = round_;
            const std::function<void()> *job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            if (--running_ == 0)
                done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::vector<std::thread> threads_;
    const std::function<void()> *job_ = nullptr;
    uint64_t round_ = 0;
    int wanted_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

void PooledWorkersDeleter::operator()(PooledWorkers *workers) const noexcept { delete workers; }

void runOnWorkers(HostState *host, int count, const std::function<void()> &job) {
    std::lock_guard lock(host->workersMutex);
    if (!host->workers)
        host->workers.reset(new PooledWorkers);
    host->workers->run(count, job);
}

}  // namespace standin::detail
