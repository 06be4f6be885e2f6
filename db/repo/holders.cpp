#include "db/repo/holders.h"

namespace delk::repo {

} // namespace delk::repo
