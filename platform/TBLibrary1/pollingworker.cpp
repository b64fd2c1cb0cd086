/*
 * Runs a step function repeatedly on its own thread and, between steps, blocks in poll() on an
 * eventfd and on the descriptor the step named. wake() and stop() write to the eventfd, so a wake
 * sent while a step is running is kept and ends the next wait at once. The loop itself never takes
 * the mutex, which lets stop() hold it while joining.
 */
#include "pollingworker.h"

#include <QDebug>
#include <QThread>

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

PollingWorker::~PollingWorker()
{
    stop();
}

void PollingWorker::start(const QString& name, std::function<Wait()> step)
{
    QMutexLocker lock(&mutex);
    if (thread)
        return;
    stopping = false;
    stepCount = 0;
    sleeping = false;
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        qWarning() << "PollingWorker" << name << ": no eventfd, the worker wakes every second";
    const int fd = wakeFd;
    thread = QThread::create([this, fd, step = std::move(step)] {
        while (!stopping) {
            const Wait wait = step();
            ++stepCount;
            if (stopping)
                break;
            // poll() ignores a negative descriptor, so the first entry may stay even when there is
            // no eventfd.
            pollfd fds[2] = {{fd, POLLIN, 0}, {wait.fd, POLLIN, 0}};
            const int count = wait.fd >= 0 ? 2 : 1;
            // Without a wake-up descriptor a wake or stop is seen within a second.
            const int timeoutMs = fd >= 0 ? wait.timeoutMs
                                          : (wait.timeoutMs < 0 ? 1000 : qMin(wait.timeoutMs, 1000));
            sleeping = timeoutMs < 0;
            int r;
            do
                r = ::poll(fds, nfds_t(count), timeoutMs);
            while (r < 0 && errno == EINTR && !stopping);
            sleeping = false;
            // Reading resets the counter. Otherwise poll() would return at once every time;
            // several wakes before this point cause one further step.
            if (fd >= 0 && (fds[0].revents & POLLIN)) {
                eventfd_t value;
                ::eventfd_read(fd, &value);
            }
        }
    });
    thread->setObjectName(name);
    thread->start();
}

void PollingWorker::wake()
{
    QMutexLocker lock(&mutex);
    if (wakeFd >= 0)
        ::eventfd_write(wakeFd, 1);
}

void PollingWorker::stop()
{
    QMutexLocker lock(&mutex);
    if (!thread)
        return;
    stopping = true;
    if (wakeFd >= 0)
        ::eventfd_write(wakeFd, 1);
    thread->wait();
    delete thread;
    thread = nullptr;
    if (wakeFd >= 0)
        ::close(wakeFd);
    wakeFd = -1;
}
