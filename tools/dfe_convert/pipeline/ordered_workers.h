// Jobs run on several threads, their results taken back in the order the
// jobs were given, with a bound on how many are under way at once. What a
// job throws is thrown again where its result is taken: never on a worker
// thread, where it would end the process.
#ifndef DFE_CONVERT_ORDERED_WORKERS_H
#define DFE_CONVERT_ORDERED_WORKERS_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace dfe_convert {

template <typename Result>
class OrderedWorkers {
public:
    using Job = std::function<Result()>;

    // Runs with as many of `threads` as the system gives, at least one;
    // throws std::bad_alloc when it gives none.
    OrderedWorkers(unsigned threads, std::size_t maxJobs, std::size_t maxWeight)
        : maxJobs_(maxJobs), maxWeight_(maxWeight) {
        threads_.reserve(threads);
        try {
            for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            if (threads_.empty()) throw std::bad_alloc();
        }
    }
    ~OrderedWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread &thread : threads_) thread.join();
    }
    OrderedWorkers(const OrderedWorkers &) = delete;
    OrderedWorkers &operator=(const OrderedWorkers &) = delete;

    // Whether another job of `weight` would pass the bounds; one job alone
    // always fits.
    bool full(std::size_t weight) const {
        return !slots_.empty() && (slots_.size() >= maxJobs_ || weight_ + weight > maxWeight_);
    }
    bool empty() const { return slots_.empty(); }

    void submit(Job job, std::size_t weight) {
        auto slot = std::make_shared<Slot>();
        slot->job = std::move(job);
        slot->weight = weight;
        weight_ += weight;
        slots_.push_back(slot);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waiting_.push_back(slot);
        }
        wake_.notify_one();
    }

    // Waits for the oldest job and answers its result.
    Result takeOldest() {
        std::shared_ptr<Slot> slot = slots_.front();
        slots_.pop_front();
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return slot->finished; });
        weight_ -= slot->weight;
        if (slot->error) std::rethrow_exception(slot->error);
        return std::move(slot->result);
    }

private:
    struct Slot {
        Job job;
        std::size_t weight = 0;
        Result result;
        std::exception_ptr error;
        bool finished = false;
    };

    void work() {
        for (;;) {
            std::shared_ptr<Slot> slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
                // Stopped with jobs still waiting means the run was given up
                // (an entry failed): nobody takes their results.
                if (stopping_) return;
                slot = waiting_.front();
                waiting_.pop_front();
            }
            Result result{};
            std::exception_ptr error;
            try {
                result = slot->job();
            } catch (...) {
                error = std::current_exception();
            }
            slot->job = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot->result = std::move(result);
                slot->error = error;
                slot->finished = true;
            }
            done_.notify_all();
        }
    }

    std::size_t maxJobs_;
    std::size_t maxWeight_;
    std::size_t weight_ = 0;
    std::deque<std::shared_ptr<Slot>> slots_;  // the main thread's, in order

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Slot>> waiting_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace dfe_convert

#endif
