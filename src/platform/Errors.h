#pragma once
// Error types of the platform layer. Commands let these travel up to the
// application's default error report, which shows message() in a box.
#include <QString>
#include <exception>

class EPlatformError : public std::exception {
public:
    explicit EPlatformError(QString message) : msg(std::move(message)), utf8(msg.toUtf8()) {}
    const QString &message() const { return msg; }
    const char *what() const noexcept override { return utf8.constData(); }

private:
    QString msg;
    QByteArray utf8;
};

// A text that is not a valid number (the code list's colours).
class EConvertError : public EPlatformError { using EPlatformError::EPlatformError; };
// A file that cannot be opened, read or written; the message names the path and the reason.
class EFileError : public EPlatformError { using EPlatformError::EPlatformError; };
// An archive refused by the zip budget (a zip bomb); the message says so and gives the limits.
class EZipRefused : public EFileError { using EFileError::EFileError; };
// A file that should hold an icon but does not.
class EInvalidGraphic : public EPlatformError { using EPlatformError::EPlatformError; };

// The user stopped a command midway (the busy window's Cancel); nothing to report.
class ECancelled : public std::exception {
public:
    const char *what() const noexcept override { return "Cancelled"; }
};
