#pragma once
// Who the user is, as word processors name a comment's author.
#include <QByteArray>
#include <QString>

// The full name from the password database's GECOS field (up to its first comma,
// "&" standing for the login name with a capital), else the login name; empty when
// the system knows neither.
QString UserName();
// The same from a GECOS field and a login name (both in the locale's encoding).
QString UserNameFrom(const QByteArray &gecos, const QByteArray &login);
