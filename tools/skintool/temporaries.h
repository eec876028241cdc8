// The temporary files and folders a command makes beside its output, taken
// away when the command is interrupted: SIGINT, SIGTERM and SIGHUP natively,
// a console's Ctrl+C, Ctrl+Break or close on Windows. The process then ends
// as the signal would have ended it. Nothing can catch SIGKILL; a killed
// command leaves its hidden ".skintool-PID-N.tmp" behind.
#ifndef TOOLS_SKINTOOL_TEMPORARIES_H
#define TOOLS_SKINTOOL_TEMPORARIES_H

#include <string>

// "dir/.skintool-PID-N.tmp": the name of temporary number `serial` beside
// `target`, in the same folder so that moving it there is one step. Short
// whatever the target is called, so that any name the file system takes
// for an output leaves room for its temporary; hidden, and unique to this
// process.
std::string TemporaryNameBeside(const std::string &target, unsigned serial);

// Removed on interruption until forgotten, the latest first, so that the
// files of a temporary folder go before the folder. Only paths this process
// created exclusively belong here.
void TrackTemporary(const std::string &path);
// No longer this process's to remove: moved into place, or removed.
void ForgetTemporary(const std::string &path);

// Windows: a process of ours that holds a temporary open (a library it
// has loaded), ended on interruption before the temporaries are removed.
void TrackChildProcess(void *process);
void ForgetChildProcess(void *process);

// While held, an interruption waits, so that a few moves that belong
// together are made all or none. Holds nest.
void HoldInterruptions();
void ReleaseInterruptions();

#endif  // TOOLS_SKINTOOL_TEMPORARIES_H
