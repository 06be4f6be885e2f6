/*
 * Puts a SQLite connection into write-ahead logging and moves its checkpoints to a worker thread,
 * so that a commit does not wait for them. UseWriteAheadLog refuses files on network file systems;
 * otherwise it returns a WalCheckpointer, whose commit hook only sets a flag under the mutex. The
 * worker wakes on that flag and checkpoints through a connection of its own. Unhook must be called
 * while the hooked connection is still open and before the object goes, since the hook keeps a raw
 * pointer to it.
 */
#include "db/write_ahead_log.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/vfs.h>

namespace delk {

namespace {

// The first column of a statement's first row as text.
QByteArray Text(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    QByteArray out;
    // A failed statement or a NULL value gives an empty text, which matches no journal mode.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        out = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))).toLower();
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

bool OnNetworkFileSystem(const QString& path)
{
    struct statfs st {};
    // The directory is asked, so the file need not exist yet; a failed query counts as local.
    if (statfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) != 0) return false;
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x6969UL:       // NFS
    case 0x517BUL:       // SMB
    case 0xFF534D42UL:   // CIFS
    case 0xFE534D42UL:   // SMB2
    case 0x65735546UL:   // FUSE (sshfs and others)
    case 0x01021997UL:   // 9P
    case 0x00C36400UL:   // Ceph
    case 0x5346414FUL:   // AFS
    case 0x6B414653UL:   // kAFS
        return true;
    default: return false;
    }
}

std::unique_ptr<WalCheckpointer> UseWriteAheadLog(sqlite3* handle, const QString& path)
{
    if (!handle || path.isEmpty() || path == QLatin1String(":memory:")) return nullptr;
    if (OnNetworkFileSystem(path)) {
        // WAL mode is stored in the file itself, so a file that arrives here with it must be
        // switched back.
        if (Text(handle, "PRAGMA journal_mode") == "wal") Text(handle, "PRAGMA journal_mode = DELETE");
        return nullptr;
    }
    if (Text(handle, "PRAGMA journal_mode = WAL") != "wal") return nullptr;
    sqlite3_exec(handle, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    return std::make_unique<WalCheckpointer>(handle, path);
}

WalCheckpointer::WalCheckpointer(sqlite3* handle, const QString& path) : handle_(handle)
{
    // The hook replaces SQLite's automatic checkpoint on this connection.
    sqlite3_wal_hook(handle_, &WalCheckpointer::Hook, this);
    thread_ = std::thread([this, file = QFile::encodeName(path)] { Run(file); });
}

void WalCheckpointer::Run(const QByteArray& file)
{
    sqlite3* db = nullptr;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return wanted_ || stop_; });
        // A checkpoint asked for is done even when the end is asked too.
        if (!wanted_) break;
        // Cleared before unlocking: a commit during the checkpoint sets it again and gets another
        // round.
        wanted_ = false;
        lock.unlock();
        // A connection that has read nothing yet does not know the file is
        // in WAL mode, and its checkpoint would do nothing.
        if (!db && (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                    sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)) {
            sqlite3_close_v2(db);
            db = nullptr;
        }
        // PASSIVE waits for no reader or writer; pages it cannot copy stay for a later round.
        if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        ++done_;
    }
    lock.unlock();
    sqlite3_close_v2(db);
}

int WalCheckpointer::Hook(void* self, sqlite3*, const char*, int pages)
{
    // pages is the whole log's length, not this commit's share.
    if (pages >= CheckpointPages) {
        auto* c = static_cast<WalCheckpointer*>(self);
        const std::lock_guard lock(c->mutex_);
        c->wanted_ = true;
        c->wake_.notify_all();
    }
    return SQLITE_OK;
}

void WalCheckpointer::Unhook()
{
    if (handle_) sqlite3_wal_hook(handle_, nullptr, nullptr);
    handle_ = nullptr;
}

WalCheckpointer::~WalCheckpointer()
{
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        wake_.notify_all();
    }
    // Joined with the mutex released, because the worker needs it to see stop_.
    thread_.join();
}

bool WalCheckpointer::FileMoved() const
{
    int moved = 0;
    return handle_ && sqlite3_file_control(handle_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

void WalCheckpointer::ForgetLog(const QString& path)
{
    // Commits not yet checkpointed exist only in the log and go with it.
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

int WalCheckpointer::Checkpoints() const
{
    const std::lock_guard lock(mutex_);
    return done_;
}

} // namespace delk
