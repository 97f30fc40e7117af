#pragma once
// The exception classes of the foundation library. Every named exception of
// the system derives from Exception, which carries its message as a QString.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& aMessage);

    const QString& Message() const noexcept { return fMessage; }
    const char* what() const noexcept override { return fUtf8.constData(); }

private:
    QString fMessage;
    QByteArray fUtf8;
};

// A stream held fewer bytes than a read asked for, or a count read from it
// cannot be right.
class EReadError : public Exception {
public:
    EReadError();
};

// A stream would not take the bytes written to it.
class EWriteError : public Exception {
public:
    EWriteError();
    using Exception::Exception;
};

// A file could not be opened or created.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

// A text could not be converted to the value asked for.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};
