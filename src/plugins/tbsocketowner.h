#pragma once

#include <QHash>
#include <QHostAddress>
#include <QSet>
#include <QtGlobal>

// Who holds the far end of a loopback TCP connection, as the kernel tells it
// (/proc/net/tcp and tcp6): the user that owns that socket and its inode, and
// whether a given process, or one of its descendants, has it among its open
// files. A plugin's identifier travels on its command line, which every local
// process may read, so the identifier alone does not tell a plugin from
// whoever read it.
class TBSocketOwner
{
public:
    // The socket whose own end is address:port and whose peer is
    // peerAddress:peerPort. False when no such socket is listed.
    static bool find(const QHostAddress& address, quint16 port, const QHostAddress& peerAddress, quint16 peerPort,
                     uint& uid, quint64& inode);
    // Whether the socket is open in the process or in one of its descendants
    // (its threads share its descriptors).
    static bool isHeldByProcessTree(qint64 pid, quint64 inode);
    // The inodes of the sockets open in the process itself.
    static QSet<quint64> socketsOfProcess(qint64 pid);
    // Of every loopback connection to the port, the client end's port and inode.
    static QHash<quint16, quint64> clientsOfPort(quint16 port);
};
