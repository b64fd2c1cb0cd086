/*
 * Reads the kernel's tables under /proc to find the socket behind a TCP connection and the
 * processes that hold it. The inode joins the two halves: the TCP tables give it for a connection,
 * and a process's descriptor links name it as "socket:[inode]". forEachConnection parses the
 * tables and feeds both find and clientsOfPort, while isHeldByProcessTree and socketsOfProcess
 * read the descriptor links. A caller usually takes the inode from the first half and passes it to
 * the second. Nothing is kept between calls, so each answer is a snapshot.
 */
#include "plugins/tbsocketowner.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtEndian>

#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace {

// "0100007F:1F90": the address as the kernel's 32-bit words printed in the
// machine's own byte order, then the port in hex.
bool parseEndpoint(const QByteArray& text, QHostAddress& address, quint16& port)
{
    // The colon's place tells the family: 8 hex digits for IPv4, 32 for IPv6. A missing colon
    // gives -1 and is refused as well.
    const int colon = text.indexOf(':');
    if (colon != 8 && colon != 32)
        return false;
    bool ok = false;
    port = static_cast<quint16>(text.mid(colon + 1).toUInt(&ok, 16));
    if (!ok)
        return false;
    quint8 bytes[16];
    for (int word = 0; word < colon / 8; ++word) {
        const quint32 value = text.mid(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return false;
        std::memcpy(bytes + word * 4, &value, 4);
    }
    // The IPv4 overload wants a number in host order, here 0x7F000001, while the IPv6 one takes
    // the 16 network-order bytes as they are.
    if (colon == 8)
        address.setAddress(qFromBigEndian<quint32>(bytes));
    else
        address.setAddress(bytes);
    return true;
}

bool sameAddress(const QHostAddress& a, const QHostAddress& b)
{
    // A dual-stack socket lists an IPv4 peer as ::ffff:a.b.c.d.
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// Local and remote are seen from the listed socket, so a connection with both ends on this machine
// appears as two entries with the ends exchanged.
struct Connection {
    QHostAddress local;
    quint16 localPort = 0;
    QHostAddress remote;
    quint16 remotePort = 0;
    uint uid = 0;
    quint64 inode = 0;
};

// Calls visit for every TCP socket the system lists, until it returns false.
template <typename Visit>
void forEachConnection(Visit visit)
{
    // A table that cannot be opened, as tcp6 without IPv6, is skipped and the other is still read.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        // The first line names the columns.
        for (int i = 1; i < lines.size(); ++i) {
            // The columns are padded with spaces, hence simplified(). Fields 1 and 2 are the two
            // ends, 7 the user and 9 the inode; the empty piece after the last newline has too few
            // fields and is dropped.
            const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
            Connection connection;
            bool uidOk = false;
            bool inodeOk = false;
            if (fields.size() < 10 || !parseEndpoint(fields.at(1), connection.local, connection.localPort)
                || !parseEndpoint(fields.at(2), connection.remote, connection.remotePort))
                continue;
            connection.uid = fields.at(7).toUInt(&uidOk);
            connection.inode = fields.at(9).toULongLong(&inodeOk);
            if (uidOk && inodeOk && !visit(connection))
                return;
        }
    }
}

// The children of every process, from the parent field of /proc/<pid>/stat.
QHash<qint64, QList<qint64>> childrenOfEveryProcess()
{
    QHash<qint64, QList<qint64>> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (dirent* entry = ::readdir(proc)) {
        bool ok = false;
        const qint64 pid = QByteArray(entry->d_name).toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        // A process may end between the listing and this open; it is then left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold anything, spaces and ")" too.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        // After the name come the state and the parent: "42 (a) b) S 7 ..." is cut to "S 7 ...",
        // so index 1 gives 7.
        const qint64 parent = fields.value(1).toLongLong(&ok);
        if (ok)
            children[parent].append(pid);
    }
    ::closedir(proc);
    return children;
}

// Compares the link's whole text by length and bytes, as readlink adds no terminator. A failed
// readlink returns -1 and matches nothing, which also covers "." and "..". A folder that cannot be
// opened counts as not holding the socket.
bool holds(qint64 pid, const QByteArray& link)
{
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* fds = ::opendir(folder.constData());
    if (!fds)
        return false;
    bool found = false;
    char target[64];
    while (!found) {
        dirent* entry = ::readdir(fds);
        if (!entry)
            break;
        const QByteArray path = folder + "/" + QByteArray(entry->d_name);
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        found = length == link.size() && std::memcmp(target, link.constData(), size_t(length)) == 0;
    }
    ::closedir(fds);
    return found;
}

}  // namespace

bool TBSocketOwner::find(const QHostAddress& address, quint16 port, const QHostAddress& peerAddress,
                         quint16 peerPort, uint& uid, quint64& inode)
{
    bool found = false;
    forEachConnection([&](const Connection& connection) {
        if (connection.localPort != port || connection.remotePort != peerPort
            || !sameAddress(connection.local, address) || !sameAddress(connection.remote, peerAddress))
            return true;
        uid = connection.uid;
        inode = connection.inode;
        // An inode of 0 means no open file stands behind the entry, so the search ends without
        // success. Use uid and inode only when the result is true.
        found = inode != 0;
        return false;
    });
    return found;
}

QHash<quint16, quint64> TBSocketOwner::clientsOfPort(quint16 port)
{
    QHash<quint16, quint64> clients;
    forEachConnection([&](const Connection& connection) {
        // Only the client's entry has the port as its remote one: for port 5000, the entry 40000
        // to 5000 is kept under key 40000, and the server's entry 5000 to 40000 is not.
        if (connection.remotePort == port && connection.remote.isLoopback() && connection.inode != 0)
            clients.insert(connection.localPort, connection.inode);
        return true;
    });
    return clients;
}

QSet<quint64> TBSocketOwner::socketsOfProcess(qint64 pid)
{
    QSet<quint64> inodes;
    const QByteArray folder = "/proc/" + QByteArray::number(pid) + "/fd";
    DIR* fds = pid > 0 ? ::opendir(folder.constData()) : nullptr;
    if (!fds)
        return inodes;
    char target[64];
    while (dirent* entry = ::readdir(fds)) {
        const QByteArray path = folder + "/" + QByteArray(entry->d_name);
        const ssize_t length = ::readlink(path.constData(), target, sizeof target - 1);
        if (length <= 0)
            continue;
        const QByteArray link(target, int(length));
        // The prefix has 8 characters and the bracket is one more, so "socket:[12345]", 14 long,
        // yields the 5 digits from position 8.
        if (link.startsWith("socket:[") && link.endsWith(']'))
            inodes.insert(link.mid(8, link.size() - 9).toULongLong());
    }
    ::closedir(fds);
    return inodes;
}

bool TBSocketOwner::isHeldByProcessTree(qint64 pid, quint64 inode)
{
    if (pid <= 0 || inode == 0)
        return false;
    const QByteArray link = "socket:[" + QByteArray::number(inode) + ']';
    if (holds(pid, link))
        return true;
    // Its children, theirs, and so on; a process that left the tree (a double
    // fork) is not found.
    const QHash<qint64, QList<qint64>> children = childrenOfEveryProcess();
    QList<qint64> pending = children.value(pid);
    // Processes come and go while /proc is read, so the parent links may not form a clean tree.
    // Remembering visited numbers makes the walk end even if they form a loop.
    QSet<qint64> seen{pid};
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeFirst();
        if (seen.contains(next))
            continue;
        seen.insert(next);
        if (holds(next, link))
            return true;
        pending += children.value(next);
    }
    return false;
}
