#pragma once
// A SQLite VFS over the default one that counts the syncs (the waits for the
// disk) each thread asks for, and can make each of them take a while: a disk
// that is slow to sync, without a slow disk. Installed as the default VFS,
// so every connection opened after Install() goes through it; everything
// else is passed on unchanged.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

class SyncWatch {
public:
    // Installs the VFS once; the thread that calls it first is "the window's".
    static void Install()
    {
        static const bool done = [] {
            Real() = sqlite3_vfs_find(nullptr);
            WindowThread() = std::this_thread::get_id();
            sqlite3_vfs& v = Vfs();
            v = *Real();
            v.zName = "delk-sync-watch";
            v.szOsFile = int(sizeof(File)) + Real()->szOsFile;
            v.xOpen = &Open;
            v.pNext = nullptr;
            return sqlite3_vfs_register(&v, 1) == SQLITE_OK;
        }();
        (void)done;
    }

    // Syncs asked for on the window's thread and on the others since Reset.
    static int WindowSyncs() { return Counts().window.load(); }
    static int OtherSyncs() { return Counts().other.load(); }
    static void Reset()
    {
        Counts().window = 0;
        Counts().other = 0;
    }
    // Every sync takes this long (0: as the disk takes it).
    static void SetDelayMs(int ms) { Counts().delayMs = ms; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    struct Tally {
        std::atomic<int> window{0}, other{0}, delayMs{0};
    };
    static Tally& Counts()
    {
        static Tally t;
        return t;
    }
    static sqlite3_vfs*& Real()
    {
        static sqlite3_vfs* v = nullptr;
        return v;
    }
    static sqlite3_vfs& Vfs()
    {
        static sqlite3_vfs v{};
        return v;
    }
    static std::thread::id& WindowThread()
    {
        static std::thread::id id;
        return id;
    }
    static sqlite3_io_methods& Methods()
    {
        static sqlite3_io_methods m{};
        return m;
    }
    static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        const int rc = Real()->xOpen(Real(), name, file->real, flags, outFlags);
        if (!file->real->pMethods) {
            f->pMethods = nullptr;
            return rc;
        }
        static const bool made = [&] {
            const sqlite3_io_methods* r = file->real->pMethods;
            sqlite3_io_methods& m = Methods();
            m.iVersion = r->iVersion < 3 ? r->iVersion : 3;
            m.xClose = [](sqlite3_file* p) {
                const int c = R(p)->pMethods->xClose(R(p));
                p->pMethods = nullptr;
                return c;
            };
            m.xRead = [](sqlite3_file* p, void* b, int n, sqlite3_int64 o) { return R(p)->pMethods->xRead(R(p), b, n, o); };
            m.xWrite = [](sqlite3_file* p, const void* b, int n, sqlite3_int64 o) {
                return R(p)->pMethods->xWrite(R(p), b, n, o);
            };
            m.xTruncate = [](sqlite3_file* p, sqlite3_int64 n) { return R(p)->pMethods->xTruncate(R(p), n); };
            m.xSync = [](sqlite3_file* p, int flags) {
                (std::this_thread::get_id() == WindowThread() ? Counts().window : Counts().other)++;
                if (const int ms = Counts().delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return R(p)->pMethods->xSync(R(p), flags);
            };
            m.xFileSize = [](sqlite3_file* p, sqlite3_int64* n) { return R(p)->pMethods->xFileSize(R(p), n); };
            m.xLock = [](sqlite3_file* p, int l) { return R(p)->pMethods->xLock(R(p), l); };
            m.xUnlock = [](sqlite3_file* p, int l) { return R(p)->pMethods->xUnlock(R(p), l); };
            m.xCheckReservedLock = [](sqlite3_file* p, int* o) { return R(p)->pMethods->xCheckReservedLock(R(p), o); };
            m.xFileControl = [](sqlite3_file* p, int op, void* a) { return R(p)->pMethods->xFileControl(R(p), op, a); };
            m.xSectorSize = [](sqlite3_file* p) { return R(p)->pMethods->xSectorSize(R(p)); };
            m.xDeviceCharacteristics = [](sqlite3_file* p) { return R(p)->pMethods->xDeviceCharacteristics(R(p)); };
            m.xShmMap = [](sqlite3_file* p, int pg, int sz, int ext, void volatile** out) {
                return R(p)->pMethods->xShmMap(R(p), pg, sz, ext, out);
            };
            m.xShmLock = [](sqlite3_file* p, int o, int n, int fl) { return R(p)->pMethods->xShmLock(R(p), o, n, fl); };
            m.xShmBarrier = [](sqlite3_file* p) { R(p)->pMethods->xShmBarrier(R(p)); };
            m.xShmUnmap = [](sqlite3_file* p, int del) { return R(p)->pMethods->xShmUnmap(R(p), del); };
            m.xFetch = [](sqlite3_file* p, sqlite3_int64 o, int n, void** out) {
                return R(p)->pMethods->xFetch(R(p), o, n, out);
            };
            m.xUnfetch = [](sqlite3_file* p, sqlite3_int64 o, void* b) { return R(p)->pMethods->xUnfetch(R(p), o, b); };
            return true;
        }();
        (void)made;
        f->pMethods = &Methods();
        return rc;
    }
};
