/*
 * Feeds hook reports from lines of text instead of a real keyboard and mouse. create opens the
 * path, making a FIFO if nothing is there, and starts a thread in run, which waits for input and
 * for a wake pipe together. Complete lines go to parse, which builds a HookEvent and calls the
 * sink on that same thread. The destructor writes to the pipe to end the loop, joins, and only
 * then closes the descriptors.
 */
#include "hookscriptsource.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QList>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<HookScriptSource> HookScriptSource::create(const QString& path,
                                                           HookEvent::Sink sink,
                                                           HookEvent::Wanted wanted)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 && ::mkfifo(native.constData(), 0600) != 0) {
        qWarning() << "hook script: cannot create the FIFO" << path;
        return nullptr;
    }
    std::unique_ptr<HookScriptSource> s(new HookScriptSource);
    s->m_sink = std::move(sink);
    s->m_wanted = std::move(wanted);
    // Looked up again because the first stat fails when the FIFO has only just been made.
    s->m_fifo = ::stat(native.constData(), &st) == 0 && S_ISFIFO(st.st_mode);
    // Read-write keeps a FIFO open across writers and never blocks the open.
    s->m_fd = ::open(native.constData(), (s->m_fifo ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (s->m_fd < 0 || ::pipe2(s->m_wake, O_CLOEXEC) != 0) {
        qWarning() << "hook script: cannot open" << path;
        if (s->m_fd >= 0)
            ::close(s->m_fd);
        // The destructor still runs for s and closes descriptors that are not negative; -1 keeps
        // it from closing this one twice.
        s->m_fd = -1;
        return nullptr;
    }
    HookScriptSource* raw = s.get();
    // Started last, because run uses the fields set above.
    s->m_thread = std::thread([raw] { raw->run(); });
    return s;
}

HookScriptSource::~HookScriptSource()
{
    if (m_wake[1] >= 0) {
        const char c = 'q';
        (void)!::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_fd, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void HookScriptSource::run()
{
    QByteArray pending;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0)
            continue;
        // Checked before the input, so a stop wins over lines still unread.
        if (fds[1].revents)
            return;
        if (!fds[0].revents)
            continue;
        char buf[4096];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            // A read can end inside a line: "down 6" followed by "5" and a newline is parsed once,
            // as "down 65".
            pending.append(buf, int(n));
            int nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                parse(pending.left(nl));
                pending.remove(0, nl + 1);
            }
        } else if (n == 0 && !m_fifo) {
            // A plain file is read once; wait for the end.
            if (!pending.isEmpty())
                parse(pending);
            pollfd wake{m_wake[0], POLLIN, 0};
            ::poll(&wake, 1, -1);
            return;
        }
    }
}

void HookScriptSource::parse(const QByteArray& line)
{
    // A blank line gives a single empty word and is skipped without a warning.
    const QList<QByteArray> words = line.simplified().split(' ');
    if (words.isEmpty() || words.first().isEmpty())
        return;
    HookEvent e;
    const QByteArray& verb = words.first();
    bool ok = words.size() >= 2;
    // toInt clears ok for a word that is not a number, so the line is refused below whatever its
    // verb.
    int a = ok ? words.at(1).toInt(&ok) : 0;
    if (verb == "down") {
        e.kind = HookEvent::KeyDown;
    } else if (verb == "up") {
        e.kind = HookEvent::KeyUp;
    } else if (verb == "mouse") {
        e.kind = HookEvent::MousePress;
    } else if (verb == "flags") {
        e.kind = HookEvent::Flags;
    } else if (verb == "move" && words.size() >= 3) {
        e.kind = HookEvent::Move;
        bool okY = false;
        e.x = a;
        e.y = words.at(2).toInt(&okY);
        ok = ok && okY;
    } else {
        ok = false;
    }
    if (!ok) {
        qWarning() << "hook script: cannot read the line" << line;
        return;
    }
    // For "move 10 20" this is 10, the same as x; the position itself is in x and y.
    e.value = a;
    if (m_wanted(e.kind))
        m_sink(e);
}
