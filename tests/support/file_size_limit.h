#pragma once
// A disk that is nearly full, without a mount: while it lives, no file of this
// process may grow beyond the given size (RLIMIT_FSIZE). The signal such a
// write raises is ignored, so the write takes what fits and the next one fails
// with EFBIG, as writes on a full disk take what fits and then fail with
// ENOSPC. Works for any user; the old limit and signal action come back at the
// end, also after a failed check.
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &oldAction_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Ok() const { return ok_; }

private:
    rlimit old_ {};
    struct sigaction oldAction_ {};
    bool ok_ = false;
};
