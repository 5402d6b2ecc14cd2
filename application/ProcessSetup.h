#pragma once
// What both executables (the bootstrap and the bundle's updater) make of the process they were
// given, as the first thing in main, before they open anything or start any child:
//
//  - Standard input, output and error are open: a descriptor among 0, 1 and 2 that the parent
//    left closed (a start with ">&-") is opened on /dev/null. Otherwise the first file opened
//    (the log) would take its number, and text meant for standard output, or a child's whole
//    output, would land in that file.
//  - SIGCHLD has its default action. A parent that ignored it passes that on through exec, and
//    with it ignored the system reaps every child at once: waiting for the updater would find
//    no child and lose its exit status.
//  - SIGPIPE is ignored for the whole run, the launcher core's included: a write to a pipe or
//    socket whose reader has gone (standard output into "| head -n 1", a dropped connection)
//    fails with EPIPE instead of ending the process halfway through an update or a game
//    session. The manifest address line is still written; only its failure goes unheeded.
//    Children start with SIGPIPE at its default again (see platform/frameworks/Spawn.h).
//  - A relative HOME is made absolute against the folder the process started in. The settings
//    change the current folder, and the per-user data folder (the log file's place, the default
//    work folder) is derived from HOME before and after that change; children (the updater,
//    the relaunched instance, the launcher core's own programs) start in other folders still.
//    With HOME absolute every one of them finds the same data folder.
//
// Main thread only, before any other thread exists (it changes the environment). A step that
// cannot be done leaves that part of the process as it was; nothing is reported, since there
// is no log yet to report to.
void prepareProcess();
