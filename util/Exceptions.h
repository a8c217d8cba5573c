#pragma once
// Exception kinds of the program: a failure carries the user's message in Portuguese and
// travels up to the default error display; EAbort leaves an operation without any box.
#include <QString>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(const QString &message = QString());
    ~Exception() override = default;

    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// Conversion failures of the parsers (dates, times, numbers).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A file that could not be created or written: "Cannot create file "<name>". <reason>", with
// the file's name apart for callers that say it in their own words.
class EFCreateError : public Exception {
public:
    EFCreateError(const QString &fileName, const QString &reason);
    const QString &FileName() const noexcept { return m_fileName; }

private:
    QString m_fileName;
};

// The silent abort: never shown to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

[[noreturn]] void RaiseError(const QString &message);
// Raises EFCreateError.
[[noreturn]] void RaiseCannotCreate(const QString &fileName, const QString &reason);

// Formats "%s" (and the other printf conversions of the pattern: %d, %%) with the
// arguments in order, then raises a general error.
[[noreturn]] void RaiseErrorFmt(const QString &pattern, const QStringList &args);

// Leaves the current operation quietly.
[[noreturn]] void Abort();

// Delphi-style formatting: each %s / %d / %u takes the next argument as text, %% is a percent sign.
QString FormatPattern(const QString &pattern, const QStringList &args);

// The text the default error display shows: a full stop is added when the message's last
// character's code is above that of ".", so messages ending in ".", "!", a quote or a space stay.
QString ErrorDisplayText(const QString &message);
