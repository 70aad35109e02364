#pragma once
// One measurement in a child process of its own, so that the peak memory it
// reports is the job's alone and not what earlier jobs left behind.
//
// Error policy: a child that dies before answering gives `failed` in place
// of its result; a pipe that cannot be made ends the benchmark (status 2).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <type_traits>

namespace bench {

template <class T>
struct ChildResult {
    T value;
    long peakKb = 0;  // the child's peak resident memory
};

// Runs `job` (returning a T that crosses a pipe as plain bytes) in a fork.
template <class T, class Job>
ChildResult<T> inChild(Job&& job, T failed) {
    static_assert(std::is_trivially_copyable_v<T>);
    int fd[2];
    if (pipe(fd) != 0) std::exit(2);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        const T value = job();
        if (write(fd[1], &value, sizeof value) != sizeof value) _exit(3);
        _exit(0);
    }
    close(fd[1]);
    ChildResult<T> r{failed};
    if (read(fd[0], &r.value, sizeof r.value) != sizeof r.value) r.value = failed;
    close(fd[0]);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    r.peakKb = ru.ru_maxrss;
    return r;
}

}  // namespace bench
