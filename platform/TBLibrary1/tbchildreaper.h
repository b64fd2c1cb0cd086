#pragma once

#include <QtGlobal>

// Ends the plugins' process groups when the program ends without ending them
// (a crash, a kill -9). A plugin itself dies with the program (the kernel's
// parent-death signal), but what it started does not. The reaper is a small
// process forked at the very start, in a session of its own, that holds
// nothing but the read end of a pipe from the program and knows the groups it
// is told of; when the pipe ends, the program is gone: it sends each group
// SIGTERM, then SIGKILL to what is left, and exits. Processes a plugin put in
// a session or group of their own on purpose are left alone.
class TBChildReaper
{
public:
    // Forks the reaper. First thing in main, while the program has one thread
    // and no descriptor worth hiding. False (and nothing changed) when it
    // cannot: the groups are then ended only by a clean exit.
    static bool start();

    // The group is ended with the program (does nothing without a reaper).
    static void watchGroup(qint64 group);
    // The program ended the group itself.
    static void forgetGroup(qint64 group);
};
