#pragma once
// How a local SQLite file keeps what a commit wrote: in a write-ahead log
// (WAL) with synchronous=NORMAL, so that a commit only writes (the system
// keeps the pages for the file) and waits for no disk, while a killed
// program still loses nothing it committed; the log is copied into the file
// and synced (a checkpoint) by a thread of its own, never on the thread that
// commits. A file on a network file system keeps its rollback journal: the
// log's index is shared memory, which programs on two hosts do not share.
#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

namespace delk {

class WalCheckpointer;

// Puts the open connection `handle` to the file `path` in WAL mode with
// synchronous=NORMAL and returns the checkpointer that serves it; null when
// the file keeps its rollback journal (a network file system, where a file
// left in WAL mode goes back to the rollback journal; a file another program
// holds in that mode; a database in memory).
std::unique_ptr<WalCheckpointer> UseWriteAheadLog(sqlite3* handle, const QString& path);

// True when the folder of path is on a network file system (NFS, SMB/CIFS,
// FUSE, 9P, Ceph, AFS).
bool OnNetworkFileSystem(const QString& path);

class WalCheckpointer {
public:
    // The log is copied into the file once it holds this many pages (what
    // SQLite's own automatic checkpoint does, there on the committing thread).
    static constexpr int CheckpointPages = 1000;

    WalCheckpointer(sqlite3* handle, const QString& path);
    // Stops listening to the connection: call while it is still open.
    void Unhook();
    // True when the served connection's file was removed or replaced under
    // it. SQLite then leaves the log and its index at the file's name when
    // the connection closes (it copies nothing into a moved file), and the
    // next file at that name would take them for its own: call before the
    // connection closes, and ForgetLog after.
    bool FileMoved() const;
    static void ForgetLog(const QString& path);
    // Ends the thread (after the checkpoint under way) and closes its
    // connection: destroy it before the served connection closes, which is
    // then the last to close and copies what is left of the log into the file
    // and removes the log, so a closed file is one file again.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Checkpoints done so far (tests).
    int Checkpoints() const;

private:
    static int Hook(void* self, sqlite3*, const char*, int pages);
    void Run(const QByteArray& file);
    sqlite3* handle_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stop_ = false;
    int done_ = 0;
    std::thread thread_;
};

} // namespace delk
