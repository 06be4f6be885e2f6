#pragma once
// A real disk that is nearly full: a tmpfs of its own mounted on a fresh
// folder, in a mount namespace of the calling thread's own whose mounts are
// private, so the machine's mounts never see it. A filler file then takes all
// but a given number of free bytes, so a write takes what fits and the next
// fails with ENOSPC, as on a full disk. Needs root (CAP_SYS_ADMIN): Mount()
// says why it cannot, for a QSKIP. Unmounted at the end, also after a failed
// check.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class SmallDisk {
public:
    SmallDisk() = default;
    ~SmallDisk()
    {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounts a tmpfs of the given size on Path(); false with the reason when
    // that is not possible here.
    bool Mount(qint64 bytes, QString* why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("mounting a small tmpfs needs root");
            return false;
        }
        // The namespace belongs to the calling thread for the rest of the
        // run; its mounts are private, so nothing mounted here leaves it.
        static bool ownNamespace = false;
        if (!ownNamespace) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                *why = QStringLiteral("no mount namespace of our own: ") + QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            ownNamespace = true;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (!dir_.isValid()
            || ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0, options.constData()) != 0) {
            *why = QStringLiteral("tmpfs not mounted: ") + QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        mounted_ = true;
        return true;
    }
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

    // The bytes still free on the disk.
    qint64 Free() const
    {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(dir_.path()).constData(), &s) != 0) return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }
    // A filler file takes what is free but about `bytes` (whole pages).
    bool LeaveFree(qint64 bytes)
    {
        QFile filler(dir_.filePath(QStringLiteral("filler-%1").arg(fillers_++)));
        if (!filler.open(QIODevice::WriteOnly)) return false;
        const QByteArray chunk(4096, '\0');
        for (qint64 left = Free() - bytes; left > 0; left -= chunk.size())
            if (filler.write(chunk.constData(), qMin<qint64>(left, chunk.size())) < 0) return false;
        return filler.flush();
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
    int fillers_ = 0;
};

// In a test: a SmallDisk named var of the given size, skipped where the run
// cannot mount one.
#define SMALL_DISK(var, bytes)                                                                                    \
    SmallDisk var;                                                                                                \
    do {                                                                                                          \
        QString why_;                                                                                             \
        if (!var.Mount(bytes, &why_)) QSKIP(qPrintable(why_));                                                    \
    } while (false)
