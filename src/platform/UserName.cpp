/*
 * Turns the account record of the process's real user id into a display name: UserName fetches the
 * raw fields and UserNameFrom cleans them up.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString UserNameFrom(const QByteArray &gecos, const QByteArray &login)
{
    const QString user = QString::fromLocal8Bit(login).trimmed();
    QString full = QString::fromLocal8Bit(gecos.left(gecos.indexOf(',') < 0 ? gecos.size() : gecos.indexOf(',')));
    // With the login "smith", "J. &,Room 4" has been cut to "J. &" and becomes "J. Smith"; with an
    // empty login the "&" stays.
    if (full.contains(u'&') && !user.isEmpty())
        full.replace(u'&', user.front().toUpper() + user.mid(1));
    full = full.trimmed();
    return full.isEmpty() ? user : full;
}

QString UserName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return UserNameFrom(QByteArray(found->pw_gecos ? found->pw_gecos : ""), QByteArray(found->pw_name));
    // No entry (a container's user, say): the login the session gives.
    return UserNameFrom(QByteArray(), qgetenv("LOGNAME").isEmpty() ? qgetenv("USER") : qgetenv("LOGNAME"));
}
