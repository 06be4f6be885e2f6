#include "db/repo/io_log.h"

namespace delk::repo {

} // namespace delk::repo
