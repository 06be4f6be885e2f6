#include "db/repo/fingerprints.h"

namespace delk::repo {

} // namespace delk::repo
