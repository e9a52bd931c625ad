#pragma once
// RunInOrder: the one way the batch commands go through their images. Work runs on up to N
// threads; results are delivered in argument order, each as soon as it and all before it are
// done, so that a reader sees the first records while the rest are still being computed.
#include <cstddef>
#include <functional>
#include <thread>

namespace hgm::cli {

// Calls work(i) for every i in [0, count) on up to `jobs` threads (the calling one among them)
// and deliver(i) for each i in increasing order, once work(0) ... work(i) have all returned.
// Deliveries never overlap and see everything their work wrote. Work is started at most a few
// items ahead of the deliveries, so finished results do not pile up while an early one is slow.
// When threads cannot be started the batch runs on those that could, at least the calling one.
// The first exception work or deliver lets escape stops the batch and is rethrown.
// Starts a thread running `work`; raises std::system_error when the system refuses one (a process
// limit such as ulimit -u). Tests give RunInOrder one that refuses on purpose.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
std::thread StartThread(std::function<void()> work);

void RunInOrder(std::size_t count, unsigned jobs, const std::function<void(std::size_t)>& work,
                const std::function<void(std::size_t)>& deliver,
                const ThreadStarter& start = StartThread);

}  // namespace hgm::cli
