#include "db/repo/holders.h"

#include "db/dataset.h"
#include "db/dialect.h"

namespace delk::repo {

bool HolderExists(TConnection& conn, const QString& holderNo)
{
    return !conn
                .Scalar(QStringLiteral("SELECT HolderNo FROM HolderData WHERE %1")
                            .arg(TextEqualsNoCase(conn.engine(), QStringLiteral("HolderNo"))),
                        {holderNo})
                .isNull();
}

} // namespace delk::repo
